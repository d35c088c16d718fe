// The page's alert() and confirm(): a modal message dialog on the window,
// answered asynchronously.
#include "app/app_delegate.hpp"

namespace lumox {

// FALSE hands prompt and before-unload dialogs back to WebKit's own handling, while TRUE tells it
// that the answer will come from here, possibly long after this call has returned.
gboolean AppDelegate::runScriptDialog(WebKitScriptDialog* dialog) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    showWindow();

    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "Lumox");
    // The page's text is passed as an argument to "%s", so a percent sign in it is shown as it
    // stands instead of being read as a format.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", webkit_script_dialog_get_message(dialog));
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) gtk_dialog_add_button(GTK_DIALOG(box), "取消", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);

    // Every other way out (Escape, the close button) answers false.
    webkit_script_dialog_ref(dialog);
    // The reference taken above keeps the dialog valid until this handler runs. Closing it lets
    // the waiting script go on, so the confirm answer has to be set before that.
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
                         auto* pageDialog = static_cast<WebKitScriptDialog*>(data);
                         // An alert has no answer to set; WebKit accepts this call for confirm
                         // dialogs only.
                         if (webkit_script_dialog_get_dialog_type(pageDialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                             webkit_script_dialog_confirm_set_confirmed(pageDialog, response == GTK_RESPONSE_OK);
                         webkit_script_dialog_close(pageDialog);
                         webkit_script_dialog_unref(pageDialog);
                         gtk_widget_destroy(GTK_WIDGET(shown));
                     }),
                     dialog);
    gtk_widget_show(box);
    return TRUE;
}

}  // namespace lumox
