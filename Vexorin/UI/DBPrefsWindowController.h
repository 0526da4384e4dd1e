// A window of panes that a toolbar of checkable items switches between, with
// a cross-fade and a resize that keeps the window's top-left corner; shown
// window-modal on a parent window. Subclasses add their panes in setupToolbar
// and load their controls in loadUsrDefault.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QDialog;
class QParallelAnimationGroup;
class QRect;
class QToolBar;
class QWidget;

class DBPrefsWindowController {
public:
    DBPrefsWindowController();
    virtual ~DBPrefsWindowController();
    DBPrefsWindowController(const DBPrefsWindowController&) = delete;
    DBPrefsWindowController& operator=(const DBPrefsWindowController&) = delete;

    static const char* prefsNibName() { return "Preference"; }
    static const char* exportFLANibName() { return "ExportFLA"; }

    // Registers a pane under its label; a null view is logged and the window
    // will not show.
    void addView(QWidget* view, const std::string& label, const std::string& image);
    // Registers the panes afresh, shows the first one and loads the controls,
    // then shows the window modal on `parent` (null: on the application);
    // returns at once. False (logged, nothing shown) when the panes are wrong.
    bool showWindow(QWidget* parent);
    // Shows the pane; false when it is already shown or unknown.
    virtual bool displayViewForIdentifier(const std::string& identifier, bool animate);
    void crossFadeView(QWidget* oldView, QWidget* newView);
    // The window geometry that fits the view below the toolbar, same top-left.
    QRect frameForView(QWidget* view) const;
    void animationDidEnd();
    virtual void close();

    bool crossFade() const { return m_crossFade; }
    void setCrossFade(bool on) { m_crossFade = on; }
    bool shiftSlowsAnimation() const { return m_shiftSlowsAnimation; }
    void setShiftSlowsAnimation(bool on) { m_shiftSlowsAnimation = on; }
    void setFlex(bool on) { m_isFlex = on; }

    QDialog* window();
    QWidget* contentSubview() const { return m_contentSubview; }
    QToolBar* toolbar() const { return m_toolbar; }
    QParallelAnimationGroup* viewAnimation() const { return m_viewAnimation; }
    const std::vector<std::string>& toolbarIdentifiers() const { return m_toolbarIdentifiers; }
    QAction* toolbarItem(const std::string& identifier) const;
    // The pane shown now (the last view in the content area).
    QWidget* currentView() const;

protected:
    virtual void setupToolbar() {}
    virtual void loadUsrDefault() {}
    // Builds the window's own widgets (the panes) once, before the first show.
    virtual void awakeFromNib() {}
    // Parent of the panes while they are not shown; owns them.
    QWidget* paneStore() const { return m_paneStore.get(); }

    std::string m_localFlex, m_localFla, m_localFlaTip, m_localBothTip;

private:
    void windowDidLoad();
    void toggleActivePreferenceView(QAction* item);

    std::vector<std::string> m_toolbarIdentifiers;
    std::map<std::string, QWidget*> m_toolbarViews;
    std::map<std::string, QAction*> m_toolbarItems;
    bool m_crossFade = true;
    bool m_shiftSlowsAnimation = true;
    bool m_isFlex = false;
    bool m_setupFailed = false;
    std::unique_ptr<QWidget> m_paneStore;
    std::vector<QWidget*> m_subviews;  // the content area's panes, in order
    std::unique_ptr<QDialog> m_window;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_toolbarGroup = nullptr;
    QWidget* m_contentSubview = nullptr;
    QParallelAnimationGroup* m_viewAnimation = nullptr;
};
