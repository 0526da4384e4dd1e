// The splash window: the splash image on a borderless window in the middle of
// the screen, hidden half a second after it is asked to close.
#pragma once

#include <memory>

#include "Platform/Base/NotificationCenter.h"

class QWidget;

class SplashController {
public:
    // The shared instance, created on first use.
    static SplashController& sharedSplashWinController();
    // Deletes the shared instance (before the application ends).
    static void ReleaseShared();

    ~SplashController();

    void OpenSplashWindow();
    // Each schedules one hideWindow, 0.5 s later.
    void closeWinFirstRes();
    void CloseSplashWindow();
    void hideWindow();

    QWidget* window() const { return m_window.get(); }

private:
    SplashController();
    void awakeFromNib();

    std::unique_ptr<QWidget> m_window;
    vex::platform::ObserverToken m_closeObserver;
};
