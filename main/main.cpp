#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "main/Startup.h"

namespace {

const char Usage[] = "Usage: ventrel [--help | --version]\n";

const char Help[] =
    "\n"
    "Ventrel, a desktop line calculator for everyday money arithmetic. Each line of a\n"
    "Calc holds a number or a short expression, line breaks act as '+', and the result\n"
    "is drawn after the last line as you type. It opens a window, so it needs a\n"
    "graphical session (X11 or Wayland); the same engine on the command line is\n"
    "ventrel-eval(1).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// --help and --version answer on standard output like any Linux program, without a display.
int printAndExit(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("ventrel: cannot write to standard output\n", stderr);
    return 2;
  }
  return 0;
}

// The display the platform would have used, for the one line that says why no window opened.
std::string missingDisplay() {
  const auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  const std::string platform = env("QT_QPA_PLATFORM");
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
    return "cannot open a window on the Qt platform '" + platform + "'";
  const std::string wayland = env("WAYLAND_DISPLAY");
  const std::string x11 = env("DISPLAY");
  if (wayland.empty() && x11.empty())
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; Ventrel needs a graphical "
           "session";
  std::string names;
  if (!wayland.empty()) names = "Wayland display '" + wayland + "'";
  if (!x11.empty()) names += (names.empty() ? "" : " or ") + std::string("X display '") + x11 + "'";
  return "cannot open the " + names;
}

// Qt reports a platform it cannot open with a few warnings and then a fatal message that
// aborts. While the application object is being made, its messages are held back: a fatal
// one becomes one line naming the display and exit status 1; otherwise they go out as usual.
std::vector<std::pair<QtMsgType, QString>> heldMessages;

void holdStartMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "ventrel: %s\n", missingDisplay().c_str());
    std::_Exit(1);
  }
  heldMessages.emplace_back(type, message);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    if (argc == 2 && help) return printAndExit(std::string(Usage) + Help);
    if (argc == 2 && version) return printAndExit("ventrel " VENTREL_VERSION "\n");
    // The window takes no command line, Qt's own options included; --help and --version
    // stand alone, so what follows them is the argument to blame.
    if (help || version)
      std::fprintf(stderr, "ventrel: unexpected argument '%s' with '%s'\n", argv[2], argv[1]);
    else
      std::fprintf(stderr, "ventrel: unknown argument '%s'\n", argv[1]);
    std::fprintf(stderr, "%sTry 'ventrel --help' for more information.\n", Usage);
    return 2;
  }

  const QtMessageHandler previous = qInstallMessageHandler(holdStartMessages);
  QApplication App(argc, argv);
  qInstallMessageHandler(previous);
  for (const auto& [type, message] : heldMessages) qt_message_output(type, {}, message);
  heldMessages.clear();

  // Wayland compositors and docks match the window to the installed desktop entry by this.
  QGuiApplication::setDesktopFileName(QStringLiteral(VENTREL_APP_ID));
  StartUp();
  const int Result = App.exec();
  ShutDown();
  return Result;
}
