// The layer's main: builds the command line and calls the program's WinMain.
