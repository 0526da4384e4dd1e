// The main window's information panel: four tabs (Tag Info, Instance, Label,
// Movie Info) whose tables it fills from the notifications of the resource
// browser and the movie information rows.
#pragma once

#include <string>
#include <vector>

#include "Platform/Base/NotificationCenter.h"

class QTabWidget;
class QTableWidget;
class QWidget;
struct TREENAMES;
struct tagMovieInformation;
class ResourceController;

// Notification names of the panel.
inline constexpr const char* kNewTabView = "NewTabView";
inline constexpr const char* kNewTabViewForCliRes = "NewTabViewForCliRes";
inline constexpr const char* kClearTabView = "ClearTabView";
inline constexpr const char* kMovieInfo = "movieInfo";
inline constexpr const char* kIsFlv = "isFlv";

// Turns the open file's summary into the Movie Info rows and posts them
// ("isFlv", then "movieInfo" with a std::vector<std::string>).
class MovieInfoController {
public:
    static MovieInfoController& sharedMovieInfoController();
    void setIsFlex(bool flex) { m_isFlex = flex; }
    void setMovieInformation(const tagMovieInformation& info, const std::string& fileName,
                             const std::string& fullPath);

private:
    bool m_isFlex = false;
};

class InfoController {
public:
    explicit InfoController(QWidget* parent);
    ~InfoController();
    InfoController(const InfoController&) = delete;
    InfoController& operator=(const InfoController&) = delete;

    QTabWidget* tabView() const { return m_infotabview; }
    // The tables in tab order: Tag Info, Instance, Label, Movie Info.
    QTableWidget* table(int tab) const { return m_tables[static_cast<size_t>(tab)]; }
    std::string currentTabId() const;
    void selectTab(const std::string& id);
    const TREENAMES* shownNode() const { return m_pSelTreeItem; }

private:
    void handleContentChange(const vex::platform::Notification& note, bool clickedResource);
    void handleClearInformation();
    void ShowInformation();
    void FillTable(int tab, const std::vector<std::string>& columns,
                   const std::vector<std::vector<std::string>>& rows);
    void ShowMovieInfo();

    QTabWidget* m_infotabview = nullptr;
    std::vector<QTableWidget*> m_tables;
    std::vector<vex::platform::ObserverToken> m_observers;
    ResourceController* m_controller = nullptr;
    const TREENAMES* m_pSelTreeItem = nullptr;
    bool m_bResourcePasred = false;
    bool m_isFlv = false;
    int m_chiletype = 0;
    std::vector<std::string> m_infoValues;
};
