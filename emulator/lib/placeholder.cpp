// Keeps the library non-empty before the protocol sources land.
