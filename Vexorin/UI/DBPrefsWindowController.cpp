/*
 * Runs the preferences dialog: a toolbar of checkable actions, one per pane, over a content area
 * that shows one pane at a time. window() builds the dialog lazily on first use. showWindow clears
 * the toolbar and its maps, then calls setupToolbar, which is expected to register each pane
 * through addView. displayViewForIdentifier switches panes either at once or with a cross fade,
 * and animationDidEnd tidies up once the fade is over. Any pane not on screen is reparented to
 * m_paneStore, so panes always have an owner that outlives the dialog.
 */
#include "Vexorin/UI/DBPrefsWindowController.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>

#include "Platform/Base/Resources.h"
#include "Platform/Qt/QtSupport.h"

using vex::platform::Local;
using vex::platform::Q;

// The store exists from construction, so a pane can be parked there before the dialog has been
// built.
DBPrefsWindowController::DBPrefsWindowController() : m_paneStore(std::make_unique<QWidget>())
{
    // These localised labels are compared with toolbar identifiers, which are pane labels, to find
    // the FLEX and FLA panes.
    m_localFlex = GetLocalString("ControlsLocal", "Export FLEX");
    m_localFla = GetLocalString("ControlsLocal", "Export FLA");
    m_localFlaTip = GetLocalString("AlertLocal", "Only show FLA Tips");
    m_localBothTip = GetLocalString("AlertLocal", "Show FLA/FLEX Tips");
}

DBPrefsWindowController::~DBPrefsWindowController()
{
    // The animation is stopped before the window that owns it is destroyed.
    if (m_viewAnimation)
        m_viewAnimation->stop();
    // Panes in the window go with it; the others with the store.
    m_window.reset();
    m_paneStore.reset();
}

QDialog* DBPrefsWindowController::window()
{
    // The first call builds the dialog with windowDidLoad and then runs awakeFromNib; later calls
    // return the same dialog.
    if (!m_window) {
        windowDidLoad();
        awakeFromNib();
    }
    return m_window.get();
}

void DBPrefsWindowController::windowDidLoad()
{
    m_window = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setObjectName("prefsWindow");
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With no size constraint, the window's size comes from frameForView rather than from the
    // layout.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_toolbar = new QToolBar(m_window.get());
    m_toolbar->setObjectName("DBPreferencesToolbar");
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    layout->addWidget(m_toolbar);
    m_contentSubview = new QWidget(m_window.get());
    m_contentSubview->setObjectName("contentSubview");
    // Ignored size hints keep the pane's own size from pushing the layout around.
    m_contentSubview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(m_contentSubview, 1);
    // This is only a starting size; the first pane shown sets the real geometry.
    m_window->resize(1000, 1000);
    m_viewAnimation = new QParallelAnimationGroup(m_window.get());
    QObject::connect(m_viewAnimation, &QAbstractAnimation::finished, m_window.get(), [this] { animationDidEnd(); });
}

void DBPrefsWindowController::addView(QWidget* view, const std::string& label, const std::string& image)
{
    // A null view makes the next showWindow return false instead of opening a half-built toolbar.
    if (!view) {
        std::cerr << "Attempted to add a nil view when calling -addView:label:image:.\n";
        m_setupFailed = true;
        return;
    }
    // The dialog is built first so the toolbar exists before any action is added to it.
    window();
    if (!m_toolbarGroup)
        m_toolbarGroup = new QActionGroup(m_toolbar);
    // The label doubles as the identifier. A second pane with the same label replaces the first in
    // the view and item maps, but both labels stay in the identifier list.
    const std::string identifier = label;
    m_toolbarIdentifiers.push_back(identifier);
    m_toolbarViews[identifier] = view;
    auto* item = new QAction(QIcon(Q(vex::platform::PathForResource(image, "png"))), Q(label), m_toolbarGroup);
    item->setObjectName(Q("toolbarItem " + identifier));
    item->setCheckable(true);
    m_toolbarItems[identifier] = item;
    m_toolbar->addAction(item);
    m_toolbarGroup->addAction(item);
    // In a movie without Flex, the FLEX action is disabled and returns before it is connected, so
    // it can never switch panes.
    if (!m_isFlex) {
        if (identifier == m_localFlex) {
            // The Flex pane cannot be chosen without a Flex movie.
            item->setEnabled(false);
            return;
        }
        if (identifier == m_localFla)
            item->setToolTip(Q(m_localFlaTip));
    } else if (identifier == m_localFla || identifier == m_localFlex) {
        item->setToolTip(Q(m_localBothTip));
    }
    // The action is its own context object, so the connection goes away when the action is
    // deleted.
    QObject::connect(item, &QAction::triggered, item, [this, item] { toggleActivePreferenceView(item); });
}

bool DBPrefsWindowController::showWindow(QWidget* parent)
{
    QDialog* win = window();
    // The toolbar is rebuilt from scratch on every show, and its exclusive group lets only one
    // action be checked at a time.
    m_toolbarIdentifiers.clear();
    m_toolbarViews.clear();
    m_toolbarItems.clear();
    m_setupFailed = false;
    m_toolbar->clear();
    delete m_toolbarGroup;
    m_toolbarGroup = new QActionGroup(m_toolbar);
    m_toolbarGroup->setExclusive(true);
    setupToolbar();
    // Set by addView when setupToolbar passed it a null view.
    if (m_setupFailed)
        return false;
    if (m_toolbarIdentifiers.empty()) {
        std::cerr << "No items were added to the toolbar in -setupToolbar.\n";
        return false;
    }
    std::string first = m_toolbarIdentifiers.front();
    // In a Flex movie whose second pane is FLEX, that pane opens first instead of the first one.
    if (m_isFlex && m_toolbarIdentifiers.size() > 1 && m_toolbarIdentifiers[1] == m_localFlex)
        first = m_toolbarIdentifiers[1];
    m_toolbarItems[first]->setChecked(true);
    // The first pane appears without a fade.
    displayViewForIdentifier(first, false);

    if (parent) {
        // Passing the current flags along keeps the widget a dialog, since a plain reparent resets
        // its window flags.
        win->setParent(parent, win->windowFlags());
        win->setWindowModality(Qt::WindowModal);
    } else {
        win->setWindowModality(Qt::ApplicationModal);
    }
    // The dialog is centred on the parent, else on the primary screen, else on a 1024x768 area.
    // For example, a 400x300 dialog in that fallback area lands at (312, 234).
    const QRect area = parent ? parent->geometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                  : QRect(0, 0, 1024, 768));
    win->move(area.x() + (area.width() - win->width()) / 2, area.y() + (area.height() - win->height()) / 2);
    // Saved settings are loaded before the dialog becomes visible.
    loadUsrDefault();
    win->show();
    win->raise();
    return true;
}

QWidget* DBPrefsWindowController::currentView() const
{
    // The last pane in the list is the current one; during a fade the outgoing pane sits in front
    // of it.
    return m_subviews.empty() ? nullptr : m_subviews.back();
}

bool DBPrefsWindowController::displayViewForIdentifier(const std::string& identifier, bool animate)
{
    auto found = m_toolbarViews.find(identifier);
    if (found == m_toolbarViews.end() || !window())
        return false;
    QWidget* newView = found->second;
    // Only the last pane is current; any left from a cut-short fade go now.
    while (m_subviews.size() > 1) {
        m_subviews.front()->hide();
        m_subviews.front()->setParent(m_paneStore.get());
        m_subviews.erase(m_subviews.begin());
    }
    QWidget* oldView = currentView();
    // Choosing the pane already on screen changes nothing and returns false.
    if (newView == oldView)
        return false;
    newView->setParent(m_contentSubview);
    newView->move(0, 0);
    m_subviews.push_back(newView);
    newView->setFocus();
    // A fade needs all three: the caller asking for animation, m_crossFade being on, and an
    // outgoing pane to fade from.
    if (animate && m_crossFade && oldView) {
        crossFadeView(oldView, newView);
    } else {
        if (oldView) {
            oldView->hide();
            oldView->setParent(m_paneStore.get());
            // The outgoing pane leaves the list, so only the new pane remains current.
            m_subviews.erase(std::find(m_subviews.begin(), m_subviews.end(), oldView));
        }
        // This drops any opacity effect left over from an earlier fade, so the pane is drawn fully
        // opaque.
        newView->setGraphicsEffect(nullptr);
        newView->show();
        m_window->setGeometry(frameForView(newView));
    }
    if (QAction* item = toolbarItem(identifier)) {
        item->setChecked(true);
        // The window title follows the checked action's text.
        m_window->setWindowTitle(item->text());
    }
    return true;
}

void DBPrefsWindowController::crossFadeView(QWidget* oldView, QWidget* newView)
{
    // Stopping and clearing the group discards the previous fade's animations before new ones are
    // added.
    m_viewAnimation->stop();
    m_viewAnimation->clear();
    const bool slow =
        m_shiftSlowsAnimation && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    const int duration = slow ? 1250 : 250;
    auto fade = [&](QWidget* view, qreal from, qreal to) {
        // The effect is owned by the view, and installing it replaces and deletes any effect the
        // view already had.
        auto* effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(from);
        view->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity");
        animation->setDuration(duration);
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        m_viewAnimation->addAnimation(animation);
    };
    fade(oldView, 1.0, 0.0);
    newView->show();
    fade(newView, 0.0, 1.0);
    // The window resizes to fit the new pane at the same time as the two fades run.
    auto* resize = new QPropertyAnimation(m_window.get(), "geometry");
    resize->setDuration(duration);
    resize->setStartValue(m_window->geometry());
    resize->setEndValue(frameForView(newView));
    resize->setEasingCurve(QEasingCurve::InOutQuad);
    m_viewAnimation->addAnimation(resize);
    m_viewAnimation->start();
}

QRect DBPrefsWindowController::frameForView(QWidget* view) const
{
    // Above the pane there is only the toolbar (the title bar lies outside the
    // geometry); measured by its hint, as the layout may not have run yet.
    const QRect frame = m_window->geometry();
    // For example, with a 60-pixel toolbar hint and a 400x300 pane, the result is 400x360 with the
    // window's top-left corner unchanged.
    const int chrome = m_toolbar->isVisibleTo(m_window.get()) ? m_toolbar->sizeHint().height() : 0;
    return QRect(frame.x(), frame.y(), view->width(), chrome + view->height());
}

void DBPrefsWindowController::animationDidEnd()
{
    // After the fade, every pane but the current one is hidden, stripped of its effect and parked.
    while (m_subviews.size() > 1) {
        m_subviews.front()->hide();
        m_subviews.front()->setGraphicsEffect(nullptr);
        m_subviews.front()->setParent(m_paneStore.get());
        m_subviews.erase(m_subviews.begin());
    }
    if (QWidget* view = currentView())
        view->setGraphicsEffect(nullptr);
    // Focus is cleared so no control in the new pane is left focused after the switch.
    if (QWidget* focus = m_window->focusWidget())
        focus->clearFocus();
}

void DBPrefsWindowController::toggleActivePreferenceView(QAction* item)
{
    // Finds the identifier whose action was triggered and switches to its pane with animation.
    for (const auto& [identifier, action] : m_toolbarItems)
        if (action == item)
            displayViewForIdentifier(identifier, true);
}

QAction* DBPrefsWindowController::toolbarItem(const std::string& identifier) const
{
    auto found = m_toolbarItems.find(identifier);
    return found == m_toolbarItems.end() ? nullptr : found->second;
}

void DBPrefsWindowController::close()
{
    if (m_viewAnimation)
        m_viewAnimation->stop();
    // The dialog is only hidden, so its panes and toolbar stay in place for the next showWindow.
    if (m_window)
        m_window->hide();
}
