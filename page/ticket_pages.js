// The support-ticket screen drawn over the front-end.
