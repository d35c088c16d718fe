// The small status toast at the bottom of the window.

function showNativeToast(message) {
  void message;
}
