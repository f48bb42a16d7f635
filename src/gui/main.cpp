// The korax-gui program: the main window, or, started with parameters (a source opened
// from a file manager, say), an assembly at once from those parameters.
#include <QApplication>
#include <QIcon>
#include <string>
#include <vector>

#include "desktop/MainWindowLogic.h"
#include "desktop/Settings.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"
#include "gui/Text.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options (-platform, ...) out of argv
  QApplication::setApplicationName(korax::gui::ToQString(korax::desktop::kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("korax-gui"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("korax-gui")));  // installed with the program
  // The program ends through QuitProgram alone, with the exit code of the run.
  QApplication::setQuitOnLastWindowClosed(false);

  korax::gui::TStartup startup;
  startup.Arguments.assign(argv + 1, argv + argc);
  startup.SettingsFile = korax::desktop::SettingsFileName();

  korax::gui::MessageBoxes boxes;
  korax::gui::MainWindow window(std::move(startup), boxes);
  QObject::connect(&window, &korax::gui::MainWindow::Quit, &app, [](int code) { QCoreApplication::exit(code); });
  window.Start();
  // A start with parameters may have ended before the event loop runs.
  if (window.QuitRequested()) return window.ExitCode();
  return app.exec();
}
