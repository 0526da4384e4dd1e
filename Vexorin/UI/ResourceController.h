// The main window's resource browser: the open movie's resource tree with
// three-state check boxes, and the opening and parsing of a movie posted with
// "NewResourceTreeForOpen" or "NewResourceTreeNotification".
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Base/NotificationCenter.h"
#include "Vexorin/CocoaSWFParser.h"

class QWidget;
class QTreeView;
class QSplitter;
class QComboBox;
class QPushButton;
class QModelIndex;
class InfoController;
class ResourceTreeModel;
class PrioritySplitViewDelegate;

// The outline's item of one tree node: persists between the view's calls.
class ResourceItem {
public:
    ResourceItem(std::string name, std::string key, ResourceItem* parent, const treeITEMDATA* payload,
                 int checkState, std::string groupName, int row);

    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& getKey() const { return m_key; }
    ResourceItem* getParent() const { return m_parent; }
    const std::string& getGroupName() const { return m_groupName; }
    int getCheckStat() const { return m_checkState; }
    void setCheckStat(int state) { m_checkState = state; }
    void* getTag() const { return m_payload.data; }
    int row() const { return m_row; }

private:
    std::string m_name, m_key, m_groupName;
    ResourceItem* m_parent;
    treeITEMDATA m_payload;
    int m_checkState;
    int m_row;
};

class ResourceController {
public:
    // Builds the browser into `area` (the main window's right-hand side).
    explicit ResourceController(QWidget* area);
    ~ResourceController();
    ResourceController(const ResourceController&) = delete;
    ResourceController& operator=(const ResourceController&) = delete;

    // The one instance; null while no main window exists.
    static ResourceController* sharedResourceController();

    TREENAMES* getResTreeRoot() const { return m_pResourceTree; }
    bool IsResourceParsed() const { return m_bParsed; }
    std::string getSelItemKey() const { return m_selItemKey; }
    std::string getClickResKey() const { return m_clickResKey; }
    const std::string& fullpathname() const { return m_fullpathname; }
    bool isCrashed() const { return m_bSWFFileCrashed; }
    bool isLazy() const { return m_bBrwFileNoParse && !m_bParsed; }
    bool isFlex() const { return m_isFlex; }
    bool IsFlv() const;
    bool isMovieOpen() const { return m_bSelSWFFileInLeftList; }

    // The node of a key: the first in depth-first order, through an index.
    TREENAMES* FindNode(const std::string& key) const;

    QTreeView* resourceTree() const { return m_tree; }
    QSplitter* splitViewLeft() const { return m_splitter; }
    InfoController& info() const { return *m_info; }
    QComboBox* fontList() const { return m_cmbFont; }
    QComboBox* sizeList() const { return m_cmbSize; }
    // The width of the "check" column as last computed.
    int checkColumnWidth() const { return m_checkWidth; }
    // The row of the node with that key (invalid when it is not shown).
    QModelIndex IndexOfKey(const std::string& key) const;

    // Check states: 0 off, 1 on, -1 mixed.
    static int sttoint(int state) { return state == -1 || state == 1 ? state : 0; }
    // Clicking a row's check box (the model's answer to the view).
    void ToggleCheck(ResourceItem* item);
    void OnRowSelected(const QModelIndex& index);

    void handleNewResourceTree(const std::string& path);
    void handleForOpenFile(const std::string& path);
    void parseFileToBuildSourceTree();
    void playLastFile();

private:
    bool isReadableFileAtPath(const std::string& path);
    bool IsBrwFileNoParse();
    void CommonReset();
    void InitResourceTree();
    void ShowCrashAlert();
    void showMovieInformationWindows();
    void SetPath(const std::string& path);
    void RebuildKeyIndex();
    void outlineViewRecaculate();
    void ExpandMovieRow();

    QWidget* m_area;
    QSplitter* m_splitter = nullptr;
    QTreeView* m_tree = nullptr;
    QComboBox* m_cmbFont = nullptr;
    QComboBox* m_cmbSize = nullptr;
    QPushButton* m_codeKindButton = nullptr;
    std::unique_ptr<ResourceTreeModel> m_model;
    std::unique_ptr<InfoController> m_info;
    std::unique_ptr<PrioritySplitViewDelegate> m_splitViewWholeDelegate, m_splitViewLeftDelegate;
    std::vector<vex::platform::ObserverToken> m_observers;

    std::string m_fileName, m_filePath, m_fullpathname, m_selItemKey, m_clickResKey, m_lastCrashFilePath;
    bool m_bParsed = false, m_bSWFFileCrashed = false, m_bBrwFileNoParse = false, m_playLastFile = false;
    bool m_isFlex = false, m_bSelSWFFileInLeftList = false;
    tagMovieInformation m_tagMovieInfo;
    TREENAMES* m_pResourceTree = nullptr;
    std::unordered_map<std::string, TREENAMES*> m_keyIndex;
    int m_checkWidth = 100;

    friend class ResourceTreeModel;
};
