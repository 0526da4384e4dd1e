/*
 * Keeps one lazily created splash window: a frameless, always-on-top widget showing the splash
 * image, centred on the primary screen. The constructor builds the window and observes
 * kCloseSplash. A close request, whether called directly or posted on any thread, hides the window
 * 500 ms later on the main thread.
 */
#include "Vexorin/UI/SplashController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "Platform/Base/MainThread.h"
#include "Platform/Base/Resources.h"
#include "Platform/Qt/QtSupport.h"
#include "Vexorin/UI/Notifications.h"

namespace {

std::unique_ptr<SplashController>& Shared()
{
    // Owns the single instance; resetting it destroys the window and the observer with it.
    static std::unique_ptr<SplashController> shared;
    return shared;
}

}  // namespace

SplashController& SplashController::sharedSplashWinController()
{
    if (!Shared())
        Shared().reset(new SplashController());
    return *Shared();
}

void SplashController::ReleaseShared() { Shared().reset(); }

SplashController::SplashController() { awakeFromNib(); }

// Drops the observer token in the body, before any member (the window the callback reaches through
// this) is destroyed.
SplashController::~SplashController() { m_closeObserver.Reset(); }

void SplashController::awakeFromNib()
{
    QPixmap image(vex::platform::Q(vex::platform::PathForResource("VexorinSplash", "png")));
    m_window = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint |
                                                      Qt::WindowStaysOnTopHint);
    m_window->setObjectName("SplashWindow");
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setWindowOpacity(1.0);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QLabel(m_window.get());
    view->setObjectName("splashImage");
    view->setPixmap(image);
    layout->addWidget(view);
    // A missing image gives a null pixmap, so the window falls back to 480 × 300 instead of zero
    // size.
    const QSize size = image.isNull() ? QSize(480, 300) : image.size();
    m_window->setFixedSize(size);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = screen->geometry();
        // On a 1920 × 1080 screen at (0, 0), a 480 × 300 window lands at (720, 390); with no
        // screen it keeps its default position.
        m_window->move(frame.x() + (frame.width() - size.width()) / 2,
                       frame.y() + (frame.height() - size.height()) / 2);
    }
    m_closeObserver = vex::platform::NotificationCenter::DefaultCenter().Observe(
        kCloseSplash, [this](const vex::platform::Notification&) {
            if (vex::platform::IsMainThread()) {
                CloseSplashWindow();
                return;
            }
            // The QPointer turns the posted hide into a no-op if the window was destroyed before
            // the main thread runs it.
            vex::platform::RunOnMainThread([window = QPointer<QWidget>(m_window.get())] {
                if (window)
                    QTimer::singleShot(500, window, [window] { window->hide(); });
            });
        });
}

void SplashController::OpenSplashWindow()
{
    m_window->show();
    m_window->raise();
}

void SplashController::closeWinFirstRes()
{
    // The window as timer context drops the pending hide if the window is destroyed first.
    QTimer::singleShot(500, m_window.get(), [this] { hideWindow(); });
}

void SplashController::CloseSplashWindow()
{
    QTimer::singleShot(500, m_window.get(), [this] { hideWindow(); });
}

void SplashController::hideWindow() { m_window->hide(); }
