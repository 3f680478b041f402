// Writes pictures of the main window (a Layout with a tab selected), the sign-in screen and the
// not-logged-in dialog at 1280x800, for the documentation. Run on a real X display:
//   session_screenshots <output folder>
#include "app/tab_frame.h"
#include "screen_test_context.h"
#include "screens/session/app_auth.h"
#include "screens/session/login_screen.h"
#include "screens/session/sign_in_paywall.h"
#include "screens/support/support_screens.h"
#include "ui/alert_dialog.h"
#include "ui/animation.h"
#include "ui/navigation_stack.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

namespace {

bool save(QWidget& window, const QString& path) {
    QTest::qWait(300); // let the window manager map and paint
    QCoreApplication::processEvents();
    const QPixmap shot =
        window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    return shot.save(path);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyTheme(app);
    ui::Animations::setEnabled(false);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    ui::NavigationStack window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    tabController().setIndex(0);
    ScreenTestContext context;
    auto* layout = new Layout(context);
    window.push(layout, ui::NavigationStack::Transition::None);
    window.setGeometry(0, 0, 1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    bool ok = save(window, out.filePath(QStringLiteral("main_window.png")));

    window.push(new AppAuth(context, new LoginScreen(context)), ui::NavigationStack::Transition::None);
    ok = save(window, out.filePath(QStringLiteral("sign_in.png"))) && ok;
    window.popToFirst();

    window.push(new ReportBugScreen(context), ui::NavigationStack::Transition::None);
    QTest::qWait(300);
    ok = save(window, out.filePath(QStringLiteral("paywall_dialog.png"))) && ok;
    return ok ? 0 : 1;
}
