// What each window system does with our windows, and what we do about it, in one place.
#pragma once

class QWidget;

// Wayland leaves the places of windows to the compositor: a program cannot move its own
// windows there, nor read where they are. X window managers take the places asked for.
bool ProgramPlacesWindows();

// A tool window of the main window (the floating keypad) is no window of its own for the
// desktop: no taskbar button, no pager or window-list entry. Most X window managers read
// only _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER for that, not the utility window type Qt
// sets (icewm, fluxbox and openbox list a utility window; xfwm4 and metacity skip it
// themselves). A withdrawn window loses its state, so this runs before every showing: call it
// from the window's show event, which comes before the window is mapped.
void KeepOffTaskbar(QWidget* Window);
