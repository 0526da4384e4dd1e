/*
 * Owns the QApplication through Impl and ties the process-wide hooks to its lifetime. The
 * constructor sets the environment and application attributes before the application exists, then
 * installs a dispatcher that posts work to it and swaps in the Qt UI services while keeping the
 * previous ones. The destructor undoes both before the application is destroyed.
 */
#include "Platform/Qt/GuiApplication.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <cstdlib>

#include "Platform/Base/MainThread.h"
#include "Platform/Base/UIServices.h"

namespace vex::platform {

struct GuiApplication::Impl {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<UIServices> previousServices;
};

namespace {

QApplication* Create(int& argc, char** argv, bool offscreen)
{
    // The platform must be chosen before QApplication is created; a value already in the
    // environment is left alone.
    if (offscreen && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt reads this attribute only when it is set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName("Zentrio");
    QCoreApplication::setApplicationName("vexorin");
    return new QApplication(argc, argv);
}

}  // namespace

GuiApplication::GuiApplication(int& argc, char** argv, bool offscreen) : m_impl(std::make_unique<Impl>())
{
    m_impl->app.reset(Create(argc, argv, offscreen));
    QApplication* app = m_impl->app.get();
    // A queued call posts the work to the application's event loop even when asked from the main
    // thread, so it runs later and in the order posted.
    SetMainThreadDispatcher([app](std::function<void()> work) {
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    });
    m_impl->previousServices = SetUIServices(MakeQtUIServices());
}

GuiApplication::~GuiApplication()
{
    // The dispatcher is cleared before the application goes, so no work is posted to a destroyed
    // object.
    SetMainThreadDispatcher({});
    SetUIServices(std::move(m_impl->previousServices));
    m_impl->app.reset();
}

int GuiApplication::Exec() { return QApplication::exec(); }

void GuiApplication::WaitUntilIdle(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    // Milliseconds, truncated: 0.0005 seconds gives a limit of 0, and the loop does not run at
    // all.
    const qint64 limit = static_cast<qint64>(seconds * 1000);
    int quiet = 0;
    while (clock.elapsed() < limit && quiet < 2) {
        QCoreApplication::sendPostedEvents();
        const bool busy = QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        // `quiet` counts passes in a row that found nothing to do; two such passes end the wait.
        quiet = busy ? 0 : quiet + 1;
    }
}

}  // namespace vex::platform
