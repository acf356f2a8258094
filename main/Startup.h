// The start sequence of the program, shared by main() and the tests.
#pragma once

// Names the application, registers the resources, creates and shows the main window (whose
// showing creates the first Calc) and creates the hidden Options dialog, which applies its
// defaults. Needs a QApplication.
void StartUp();

// Destroys both forms (the tests start every case afresh).
void ShutDown();
