// The panel's user ticket API through the native relay.
