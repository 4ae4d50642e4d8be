#pragma once

class Tmainfrm;

// The main window's keys, which open what its menus open: in the phrase grid, Insert the add
// dialog, Delete the delete question for the selected row, Enter (or a double click on a row) the
// change dialog; anywhere in the window, F1 the help and Ctrl+Q the exit question. A window
// disabled for a dialog takes none of them.
void BindMainWindowKeys(Tmainfrm& window);
