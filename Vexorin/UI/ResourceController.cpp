/*
 * Builds the window's left pane: a vertical splitter holding a checkable outline of the open
 * movie's resource tree, a row of code-kind and font controls, and an information pane.
 * Notifications carrying a path, or the startup preference, set the current file. CommonReset then
 * fast-parses that file, optionally parses it fully into a TREENAMES tree, and resets the model.
 * ResourceTreeModel reads the controller's flags and key index to create ResourceItem rows lazily.
 * Check edits go back through ToggleCheck, which updates both the tree nodes and the rows already
 * shown. The outline column's width is recomputed after resets, expands and collapses.
 */
#include "Vexorin/UI/ResourceController.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>

#include "KMCommon/common/AppHooks.h"
#include "Platform/Base/Resources.h"
#include "Platform/Base/UIServices.h"
#include "Platform/Qt/QtSupport.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/ExportSingletons.h"
#include "Vexorin/InfoTables.h"
#include "Vexorin/PreferenceData.h"
#include "Vexorin/UI/InfoController.h"
#include "Vexorin/UI/MyDocument.h"
#include "Vexorin/UI/Notifications.h"
#include "Vexorin/UI/PrioritySplitViewDelegate.h"

using vex::platform::Notification;
using vex::platform::NotificationCenter;
using vex::platform::Q;

namespace {

// Set by the constructor and cleared by the destructor only if it still points at that instance,
// so sharedResourceController() returns null when no controller is alive.
ResourceController* g_shared = nullptr;

// Reads a preference as text: a stored string as it is, a stored 64-bit integer in decimal (7
// gives "7"), and anything else or an absent key as an empty string.
std::string PreferenceText(const char* key)
{
    const auto value = PreferenceData::sharedPreferenceData().GetPreferenceItem(key, kPrefTypeValue);
    if (!value)
        return {};
    if (const auto* s = std::get_if<std::string>(&*value))
        return *s;
    if (const auto* i = std::get_if<int64_t>(&*value))
        return std::to_string(*i);
    return {};
}

// An icon from the resources by name, else the style's nearest one.
QIcon ResourceIcon(const char* name, QStyle::StandardPixmap fallback)
{
    // An empty path from the resource lookup, or a file Qt cannot load into an icon, falls through
    // to the style's standard pixmap.
    const std::string path = vex::platform::PathForResource(name, "");
    if (!path.empty()) {
        QIcon icon(Q(path));
        if (!icon.isNull())
            return icon;
    }
    return QApplication::style()->standardIcon(fallback);
}

// All tree icons, loaded together; each fallback comes from the application style, so a
// QApplication must already exist.
struct Icons {
    QIcon root, folderClosed, folderOpen, shape, image, sound, video, font, sprite, text, frame, button, action,
        misc, flexMain, flexClass;
    Icons()
    {
        root = ResourceIcon("FlashIcon.png", QStyle::SP_FileIcon);
        folderClosed = ResourceIcon("tree_group_close.png", QStyle::SP_DirClosedIcon);
        folderOpen = ResourceIcon("tree_group_open.png", QStyle::SP_DirOpenIcon);
        shape = ResourceIcon("tree_shape.png", QStyle::SP_DialogYesButton);
        image = ResourceIcon("tree_image.png", QStyle::SP_DesktopIcon);
        sound = ResourceIcon("tree_sound.png", QStyle::SP_MediaVolume);
        video = ResourceIcon("tree_video.png", QStyle::SP_MediaPlay);
        font = ResourceIcon("tree_font.png", QStyle::SP_FileDialogDetailedView);
        sprite = ResourceIcon("tree_sprite.png", QStyle::SP_TitleBarNormalButton);
        text = ResourceIcon("tree_font_static.png", QStyle::SP_FileDialogInfoView);
        frame = ResourceIcon("tree_frame.png", QStyle::SP_FileDialogListView);
        button = ResourceIcon("tree_button.png", QStyle::SP_DialogOkButton);
        action = ResourceIcon("tree_action.png", QStyle::SP_CommandLink);
        misc = ResourceIcon("tree_misc.png", QStyle::SP_FileIcon);
        flexMain = ResourceIcon("FlexMainCLass.tif", QStyle::SP_ComputerIcon);
        flexClass = ResourceIcon("FlexClass.tif", QStyle::SP_DriveHDIcon);
    }
};

const Icons& TreeIcons()
{
    // Function-local static: the icons are loaded on the first call and shared by every later
    // call.
    static const Icons icons;
    return icons;
}

// Group and folder rows switch between the open and closed images with the row's expanded state; a
// type not listed gets a null icon.
QIcon IconOfType(int type, bool expanded)
{
    const Icons& i = TreeIcons();
    switch (type) {
    case kNodeRoot: return i.root;
    case kNodeGroup: case kNodeFolder: return expanded ? i.folderOpen : i.folderClosed;
    case kNodeShape: case kNodeMorphShape: return i.shape;
    case kNodeImage: return i.image;
    case kNodeSound: return i.sound;
    case kNodeVideo: return i.video;
    case kNodeFont: return i.font;
    case kNodeSprite: return i.sprite;
    case kNodeText: return i.text;
    case kNodeFrame: return i.frame;
    case kNodeButton: return i.button;
    case kNodeScript: case kNodeScriptFrame: case kNodeScriptSprite: case kNodeSegment: return i.action;
    case kNodeMisc: return i.misc;
    case 20: return i.flexMain;
    case 21: return i.flexClass;
    default: return {};
    }
}

Qt::CheckState ToQt(int state)
{
    // Tri-state mapping for the check boxes: 1 is checked, -1 is partly checked, and any other
    // value is unchecked.
    return state == 1 ? Qt::Checked : state == -1 ? Qt::PartiallyChecked : Qt::Unchecked;
}

std::string LastComponent(const std::string& path)
{
    // Example: "/a/b/c.swf" gives "c.swf"; a path without a slash is returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path)
{
    // The counterpart of LastComponent: "/a/b/c.swf" gives "/a/b", while both "c.swf" and "/c.swf"
    // give an empty folder.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Built from the node's payload, or from a default treeITEMDATA when none is given, as for the
// root row.
ResourceItem::ResourceItem(std::string name, std::string key, ResourceItem* parent, const treeITEMDATA* payload,
                           int checkState, std::string groupName, int row)
    : m_name(std::move(name)), m_key(std::move(key)), m_groupName(std::move(groupName)), m_parent(parent),
      m_payload(payload ? *payload : treeITEMDATA{}), m_checkState(checkState), m_row(row)
{
}

// The outline's rows over the open movie's tree; items are made when the
// view first asks for a row and kept by node key.
class ResourceTreeModel : public QAbstractItemModel {
public:
    explicit ResourceTreeModel(ResourceController& c) : m_c(c) {}

    // Drops every item and the root. This must follow any replacement of the controller's
    // TREENAMES tree, since items carry rows and keys taken from the old nodes and model indexes
    // point straight at the items.
    void Reset()
    {
        beginResetModel();
        m_items.clear();
        m_root = nullptr;
        endResetModel();
    }
    // Makes attached views re-query everything while keeping the items already made.
    void Reload()
    {
        beginResetModel();
        endResetModel();
    }
    // Signals a change with invalid indexes; ToggleCheck pairs it with a viewport repaint so new
    // check states appear.
    void Changed() { emit dataChanged(QModelIndex(), QModelIndex()); }

    // The single top-level row exists only while a file is selected in the left list. It is made
    // once after each Reset, named after the parsed tree's root when a full parse succeeded and
    // after the file name otherwise, and stored under that name as its key.
    ResourceItem* RootItem()
    {
        if (!m_c.m_bSelSWFFileInLeftList)
            return nullptr;
        if (!m_root) {
            const bool parsed = m_c.m_bParsed && !m_c.m_bSWFFileCrashed && m_c.m_pResourceTree;
            const std::string name = parsed ? m_c.m_pResourceTree->name : m_c.m_fileName;
            auto item = std::make_unique<ResourceItem>(name, name, nullptr, nullptr, 0, "", 0);
            m_root = item.get();
            m_items[name] = std::move(item);
        }
        return m_root;
    }
    ResourceItem* ItemOf(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<ResourceItem*>(index.internalPointer()) : nullptr;
    }
    // Nodes are reachable only after a successful full parse. Before that, every row maps to no
    // node, so the root row shows no children.
    TREENAMES* NodeOf(const ResourceItem* item) const
    {
        return item && m_c.m_bParsed && !m_c.m_bSWFFileCrashed ? m_c.FindNode(item->getKey()) : nullptr;
    }
    QModelIndex IndexOf(ResourceItem* item) const
    {
        // Uses the row stored in the item when it was made and the item itself as the internal
        // pointer, so parent() rebuilds a parent's index without searching.
        return item ? createIndex(item->row(), 0, item) : QModelIndex();
    }
    ResourceItem* FindItem(const std::string& key) const
    {
        auto it = m_items.find(key);
        return it == m_items.end() ? nullptr : it->second.get();
    }

    // The top level has only row 0, the root. Below it, rows follow the node's children in order.
    // An item is created on the first request for a child's key and reused afterwards. The
    // const_cast is needed because Qt declares index() const, while items are made here lazily.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (column != 0 || row < 0)
            return {};
        auto* self = const_cast<ResourceTreeModel*>(this);
        if (!parent.isValid())
            return row == 0 && self->RootItem() ? createIndex(0, 0, self->RootItem()) : QModelIndex();
        ResourceItem* parentItem = ItemOf(parent);
        TREENAMES* node = NodeOf(parentItem);
        if (!node || row >= static_cast<int>(node->children.size()))
            return {};
        const TREENAMES* child = node->children[static_cast<size_t>(row)].get();
        ResourceItem* item = FindItem(child->key);
        if (!item) {
            auto made = std::make_unique<ResourceItem>(child->name, child->key, parentItem, &child->item,
                                                       ResourceController::sttoint(child->checkState),
                                                       child->groupName, row);
            item = made.get();
            self->m_items[child->key] = std::move(made);
        }
        return createIndex(row, 0, item);
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        ResourceItem* item = ItemOf(child);
        return item ? IndexOf(item->getParent()) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // One top row when a root exists; otherwise the node's child count, which is 0 for rows
        // without a node.
        if (!parent.isValid())
            return const_cast<ResourceTreeModel*>(this)->RootItem() ? 1 : 0;
        const TREENAMES* node = NodeOf(ItemOf(parent));
        return node ? static_cast<int>(node->children.size()) : 0;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override { return rowCount(parent) > 0; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        ResourceItem* item = ItemOf(index);
        if (!item)
            return {};
        switch (role) {
        case Qt::DisplayRole: return Q(item->getName());
        case Qt::ToolTipRole: return Qt::convertFromPlainText(Q(item->getName()), Qt::WhiteSpaceNormal);
        case Qt::DecorationRole: return Icon(item, index);
        // FLV files get no check box at all, and an unparsed or crashed movie shows its root
        // unchecked. Otherwise the item's stored state goes through sttoint and ToQt.
        case Qt::CheckStateRole: {
            if (m_c.IsFlv())
                return {};
            if (!m_c.m_bParsed || m_c.m_bSWFFileCrashed)
                return Qt::Unchecked;
            const TREENAMES* node = NodeOf(item);
            return node ? QVariant(ToQt(ResourceController::sttoint(item->getCheckStat()))) : QVariant();
        }
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Rows are selectable only while the selected file has not crashed, and every row is
        // checkable unless the file is FLV.
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (m_c.m_bSelSWFFileInLeftList && !m_c.m_bSWFFileCrashed)
            f |= Qt::ItemIsSelectable;
        if (!m_c.IsFlv())
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant&, int role) override
    {
        // The given value is ignored: any check-state edit on a parsed movie toggles the row
        // through the controller, which also updates its descendants and ancestors.
        if (role != Qt::CheckStateRole || !m_c.m_bParsed || m_c.m_bSWFFileCrashed)
            return false;
        m_c.ToggleCheck(ItemOf(index));
        return true;
    }

    // Owns every item made, keyed by node key; model indexes hold raw pointers into these items.
    std::unordered_map<std::string, std::unique_ptr<ResourceItem>> m_items;
    // Lets Icon ask whether a folder row is expanded; the controller sets it after attaching the
    // model.
    QTreeView* m_view = nullptr;

private:
    // FLV files show the video icon, and an unparsed movie shows the movie icon on its single row.
    // DefineEditText nodes are told apart by their "Is HTML" property and get one of two dedicated
    // images; all other nodes go by type.
    QVariant Icon(ResourceItem* item, const QModelIndex& index) const
    {
        if (m_c.IsFlv())
            return TreeIcons().video;
        if (!m_c.m_bParsed)
            return TreeIcons().root;
        const TREENAMES* node = NodeOf(item);
        if (!node)
            return {};
        if (node->nodeType == kNodeText) {
            if (const auto* tag = static_cast<const CSWFTag*>(item->getTag());
                tag && node->Kind() == kItemTag && tag->GetTypeString() == "DefineEditText")
                return ResourceIcon(tag->GetProperty("Is HTML") == "yes" ? "tree_font_html.png"
                                                                          : "tree_font_dynamic.png",
                                    QStyle::SP_FileDialogContentsView);
        }
        return IconOfType(node->nodeType, m_view && m_view->isExpanded(index));
    }

    ResourceController& m_c;
    ResourceItem* m_root = nullptr;
};

ResourceController::ResourceController(QWidget* area) : m_area(area)
{
    g_shared = this;
    m_model = std::make_unique<ResourceTreeModel>(*this);

    // Reuses the area's layout when it has one and creates a vertical one otherwise.
    auto* layout = area->layout() ? area->layout() : new QVBoxLayout(area);
    // The placeholder the shell put there goes.
    while (QLayoutItem* old = layout->takeAt(0)) {
        if (old->widget())
            old->widget()->hide();
        // Deleting the layout item leaves its widget alive but hidden.
        delete old;
    }
    m_splitter = new QSplitter(Qt::Vertical, area);
    m_splitter->setObjectName("splitViewLeft");
    // Panes cannot be collapsed by dragging; the delegate below also sets per-pane minimums.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    auto* top = new QWidget(m_splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(top);
    m_tree->setObjectName("resourceTree");
    m_tree->setModel(m_model.get());
    // The model needs the view to read row expansion for the folder icons.
    m_model->m_view = m_tree;
    m_tree->setHeaderHidden(true);
    // A fixed column that does not stretch lets outlineViewRecaculate set its width, so long names
    // widen the column instead of being cut off.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    topLayout->addWidget(m_tree, 1);

    auto* controls = new QHBoxLayout();
    m_codeKindButton = new QPushButton(top);
    m_codeKindButton->setObjectName("actioncodetypebtn");
    m_codeKindButton->setText(vex::platform::Local("MainInterfaceLocal", "Source code"));
    m_codeKindButton->setToolTip(vex::platform::Local("MainInterfaceLocal", "Source code"));
    // Starts disabled, and each file-opening handler disables it again.
    m_codeKindButton->setEnabled(false);
    controls->addWidget(m_codeKindButton);
    m_cmbFont = new QComboBox(top);
    m_cmbFont->setObjectName("cmbFont");
    m_cmbFont->setEditable(true);
    m_cmbSize = new QComboBox(top);
    m_cmbSize->setObjectName("cmbSize");
    m_cmbSize->setEditable(true);
    controls->addWidget(m_cmbFont, 1);
    controls->addWidget(m_cmbSize);
    topLayout->addLayout(controls);
    // The text pane's lists: every installed family, then "Arial" as the
    // value even when no such family is installed.
    std::map<std::string, std::string> families;
    GF_GetAllFontName(families);
    for (const auto& [family, file] : families)
        m_cmbFont->addItem(Q(family));
    // Names come out sorted because the families are the keys of a std::map.
    m_cmbFont->setCurrentText("Arial");
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72, 96})
        m_cmbSize->addItem(QString::number(size));
    // Sizes in points offered in the size box, with 24 preselected.
    m_cmbSize->setCurrentText("24");

    m_info = std::make_unique<InfoController>(m_splitter);
    // The tree pane takes any extra height when the window grows, while the pane at index 1 keeps
    // its size.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // Both panes of this splitter get a 100-point minimum; an index with no widget yet is only
    // recorded.
    m_splitViewLeftDelegate = std::make_unique<PrioritySplitViewDelegate>(m_splitter);
    m_splitViewLeftDelegate->setPriority(0, 0);
    m_splitViewLeftDelegate->setMinimumLength(100, 0);
    m_splitViewLeftDelegate->setPriority(1, 1);
    m_splitViewLeftDelegate->setMinimumLength(100, 1);
    // The window's own splitter: the source list and the browser.
    if (auto* whole = qobject_cast<QSplitter*>(area->parentWidget())) {
        // Each pane present now in the window's splitter gets a 200-point minimum; panes added
        // later get none.
        m_splitViewWholeDelegate = std::make_unique<PrioritySplitViewDelegate>(whole);
        for (int i = 0; i < whole->count(); ++i)
            m_splitViewWholeDelegate->setMinimumLength(200, i);
    }

    // Expanding or collapsing changes the visible rows, so the column width is recomputed.
    QObject::connect(m_tree, &QTreeView::expanded, m_tree, [this](const QModelIndex&) { outlineViewRecaculate(); });
    QObject::connect(m_tree, &QTreeView::collapsed, m_tree, [this](const QModelIndex&) { outlineViewRecaculate(); });
    // Selection handling runs only when the current row changes, so clicking the current row again
    // posts nothing.
    QObject::connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, m_tree,
                     [this](const QModelIndex& current, const QModelIndex&) { OnRowSelected(current); });

    NotificationCenter& center = NotificationCenter::DefaultCenter();
    // Browsing to a file and opening one go to separate handlers: only browsing asks about pending
    // edits, and only opening refuses a file that failed before.
    m_observers.push_back(center.Observe(kNewResourceTreeNotification, [this](const Notification& n) {
        handleNewResourceTree(NotificationText(n));
    }));
    m_observers.push_back(center.Observe(kNewResourceTreeForOpen, [this](const Notification& n) {
        handleForOpenFile(NotificationText(n));
    }));
    // Rebuilds the tree from a full parse of the current file, then resets the rows and expands
    // the movie.
    m_observers.push_back(center.Observe("ChangeTreeCellImageNotification", [this](const Notification&) {
        parseFileToBuildSourceTree();
        m_model->Reset();
        ExpandMovieRow();
    }));

    // The player's trust file of other systems is not written: no such player
    // runs here.
    DeveloperLog() << "no player trust file is written: no such player runs on this system\n";
    // Sizes the empty column before any file is shown. With OpenLastType 0, the startup file is
    // loaded right after.
    outlineViewRecaculate();
    if (PreferenceData::sharedPreferenceData().GetPreferenceInteger("OpenLastType") == 0)
        playLastFile();
}

ResourceController::~ResourceController()
{
    m_observers.clear();
    if (g_shared == this)
        g_shared = nullptr;
    // The view is a child of the area and can outlive this controller, while the model it shows is
    // owned here; detaching it keeps the view from reaching a destroyed model.
    m_tree->setModel(nullptr);
}

ResourceController* ResourceController::sharedResourceController() { return g_shared; }

// Decided from the full path name alone, so it is false until a path is set.
bool ResourceController::IsFlv() const { return !m_fullpathname.empty() && IsFlvName(m_fullpathname); }

TREENAMES* ResourceController::FindNode(const std::string& key) const
{
    auto it = m_keyIndex.find(key);
    return it == m_keyIndex.end() ? nullptr : it->second;
}

void ResourceController::RebuildKeyIndex()
{
    m_keyIndex.clear();
    if (!m_pResourceTree)
        return;
    // Pre-order, the first node of a key kept: the answer of a depth-first
    // search from the root.
    std::vector<TREENAMES*> stack{m_pResourceTree};
    while (!stack.empty()) {
        TREENAMES* node = stack.back();
        stack.pop_back();
        m_keyIndex.emplace(node->key, node);
        // Children are pushed in reverse so the first child is popped next. For a root with
        // children A and B, the order is root, A, A's subtree, then B.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

QModelIndex ResourceController::IndexOfKey(const std::string& key) const
{
    // Walk from the root so the rows exist.
    const TREENAMES* node = FindNode(key);
    // An unknown key falls back to the root row's index.
    if (!node)
        return m_model->index(0, 0, {});
    std::vector<int> rows;
    // Collects each level's position among its siblings, from the node upward. A node that is the
    // second child of the root's first child gives rows [1, 0], which are applied in reverse
    // below.
    for (const TREENAMES* n = node; n->parent; n = n->parent) {
        const auto& siblings = n->parent->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == n)
                rows.push_back(static_cast<int>(i));
    }
    QModelIndex index = m_model->index(0, 0, {});
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        index = m_model->index(*it, 0, index);
    return index;
}

void ResourceController::ToggleCheck(ResourceItem* item)
{
    if (!item)
        return;
    TREENAMES* node = FindNode(item->getKey());
    if (!node)
        return;
    // A checked node becomes unchecked; an unchecked or mixed node becomes checked.
    const int state = node->checkState == 1 ? 0 : 1;
    // Down: the node and everything below it.
    std::vector<TREENAMES*> stack{node};
    while (!stack.empty()) {
        TREENAMES* n = stack.back();
        stack.pop_back();
        n->checkState = state;
        // Only rows already made have an item to update; rows made later take the node's state
        // when they are created.
        if (ResourceItem* shown = m_model->FindItem(n->key))
            shown->setCheckStat(state);
        for (auto& child : n->children)
            stack.push_back(child.get());
    }
    // Up: each ancestor agrees with its children or is mixed.
    for (TREENAMES* p = node->parent; p; p = p->parent) {
        // Each ancestor has at least the child just walked from, so the empty case does not arise
        // here. Example: children checked, checked and unchecked make the parent -1, which in turn
        // makes its own parent -1 unless every sibling is also -1.
        int common = p->children.empty() ? 0 : p->children.front()->checkState;
        for (const auto& child : p->children)
            if (child->checkState != common)
                common = -1;
        p->checkState = common;
        if (ResourceItem* shown = m_model->FindItem(p->key))
            shown->setCheckStat(common);
    }
    m_model->Changed();
    m_tree->viewport()->update();
}

void ResourceController::OnRowSelected(const QModelIndex& index)
{
    ResourceItem* item = m_model->ItemOf(index);
    if (!item)
        return;
    // The key is recorded even in the lazy case, before the deferred parse rebuilds the rows.
    m_selItemKey = item->getKey();
    if (m_bBrwFileNoParse && !m_bParsed && !m_bSWFFileCrashed && !IsFlv()) {
        // The lazy movie is parsed when its row is chosen (after the view
        // has finished with the selection it reports).
        QMetaObject::invokeMethod(
            m_tree,
            [this] {
                InitResourceTree();
                parseFileToBuildSourceTree();
                m_model->Reset();
                ExpandMovieRow();
            },
            Qt::QueuedConnection);
        // No tab view is requested for this selection; the deferred parse resets the rows instead.
        return;
    }
    NotificationCenter::DefaultCenter().Post(kNewTabView, this);
}

void ResourceController::SetPath(const std::string& path)
{
    // Example: "/a/b/c.swf" sets the name "c.swf" and the folder "/a/b".
    m_fileName = LastComponent(path);
    m_filePath = Folder(path);
    m_fullpathname = path;
}

bool ResourceController::isReadableFileAtPath(const std::string& path)
{
    // Checks read permission only. An unreadable path raises a warning alert attached to the
    // window and returns false.
    if (::access(path.c_str(), R_OK) == 0)
        return true;
    vex::platform::AlertRequest alert;
    alert.messageKey = "Failed to open file";
    alert.messageArgument = path;
    alert.buttonKeys = {"OK"};
    alert.warning = true;
    alert.sheetParent = m_area->window();
    vex::platform::UI().RunAlert(alert);
    return false;
}

bool ResourceController::IsBrwFileNoParse()
{
    // A pending startup file is opened lazily once, because the flag is cleared on its first read;
    // other files follow the BrwFileNoParse preference.
    if (m_playLastFile) {
        m_playLastFile = false;
        return true;
    }
    return PreferenceText("BrwFileNoParse") == "true";
}

void ResourceController::InitResourceTree()
{
    m_model->Reset();
}

void ResourceController::CommonReset()
{
    // Every per-file flag is reset before parsing. The old tree pointer goes first because it
    // belongs to a parser instance released below.
    m_pResourceTree = nullptr;
    m_keyIndex.clear();
    m_bSelSWFFileInLeftList = true;
    m_bSWFFileCrashed = false;
    // Read here, so the one-shot startup flag set by playLastFile is consumed by this call.
    m_bBrwFileNoParse = IsBrwFileNoParse();
    m_bParsed = false;
    m_isFlex = false;
    InitResourceTree();
    m_tree->clearSelection();
    CCocoaSWFParser::ReleaseInstance();
    CExportFlex::ReleaseInstance();
    if (!IsFlv()) {
        m_tagMovieInfo = tagMovieInformation();
        // The fast parse fills m_tagMovieInfo and tells whether the movie is Flex. If it fails,
        // the file is marked crashed and its path remembered, so a later open of the same path is
        // refused.
        if (CCocoaSWFParser::Instance()->ParseFileFast(m_fullpathname.c_str(), m_fileName.c_str(), m_tagMovieInfo)) {
            m_isFlex = CCocoaSWFParser::Instance()->IsFlex(true);
        } else {
            m_lastCrashFilePath = m_fullpathname;
            m_bSWFFileCrashed = true;
        }
        // A full parse happens only when the file is not lazy; a lazy movie is parsed when its row
        // is selected.
        if (!m_bBrwFileNoParse && !m_bSWFFileCrashed)
            parseFileToBuildSourceTree();
    }
    // The reset comes after parsing so the view re-reads rows from the new tree; only a parsed
    // movie is expanded.
    m_model->Reset();
    if (!m_bBrwFileNoParse && !m_bSWFFileCrashed)
        ExpandMovieRow();
    outlineViewRecaculate();
}

void ResourceController::ExpandMovieRow()
{
    // The root row's index, which is invalid when no file is selected.
    const QModelIndex root = m_model->index(0, 0, {});
    if (!root.isValid())
        return;
    m_tree->expand(root);
    outlineViewRecaculate();
}

void ResourceController::parseFileToBuildSourceTree()
{
    // The tree is the parser instance's m_pRoot, so the old pointer and key index are dropped
    // whenever the instances are replaced.
    CParseFlex::ReleaseInstance();
    CCocoaSWFParser::ReleaseInstance();
    m_pResourceTree = nullptr;
    m_keyIndex.clear();
    CCocoaSWFParser* movie = CCocoaSWFParser::Instance();
    // Reuses m_tagMovieInfo from the fast parse. A failed parse or a missing root marks the file
    // crashed and remembers its path; the information pane is still updated.
    if (!movie->ParseFile(m_fullpathname.c_str(), m_fileName.c_str(), m_tagMovieInfo) || !movie->m_pRoot) {
        m_bParsed = false;
        m_bSWFFileCrashed = true;
        m_lastCrashFilePath = m_fullpathname;
        showMovieInformationWindows();
        return;
    }
    m_pResourceTree = movie->m_pRoot.get();
    m_bParsed = true;
    m_bSWFFileCrashed = false;
    // m_isFlex stays true only if the fast parse saw Flex and the Flex nodes were also added.
    if (m_isFlex) {
        bool flexParsed = false;
        AddFlexTreeNodes(*movie, &flexParsed);
        m_isFlex = flexParsed;
    }
    // Indexed after the Flex nodes are added, so their keys are found as well.
    RebuildKeyIndex();
    // Shown on every path, also when the application class is not in the tree.
    showMovieInformationWindows();
}

void ResourceController::showMovieInformationWindows()
{
    // Nothing is shown for a non-FLV file until the movie information carries a file name.
    if (!IsFlv() && m_tagMovieInfo.m_szFileName.empty())
        return;
    MovieInfoController& info = MovieInfoController::sharedMovieInfoController();
    info.setIsFlex(m_isFlex);
    info.setMovieInformation(m_tagMovieInfo, m_fileName, m_fullpathname);
}

void ResourceController::ShowCrashAlert()
{
    std::clog << "Error flash\n";
    vex::platform::AlertRequest alert;
    alert.table = "MainInterfaceLocal";
    alert.messageKey = "Alert Title : Title for SWF Crashed";
    alert.informativeKey = "Alert Contant : Contant for SWF Crashed";
    alert.buttonKeys = {"OK"};
    alert.warning = true;
    alert.sheetParent = m_area->window();
    vex::platform::UI().RunAlert(alert);
}

void ResourceController::handleNewResourceTree(const std::string& path)
{
    // Pending edits are settled first; a refusal leaves the current file untouched.
    if (!MyDocument::AskToContinueAfterPendingEdits())
        return;
    // An empty path reloads the current file.
    if (!path.empty()) {
        if (!isReadableFileAtPath(path))
            return;
        SetPath(path);
    }
    struct stat st {};
    // A missing path or a directory ends here; a path that stat cannot read still goes on to
    // parsing.
    if (m_fullpathname.empty() || (::stat(m_fullpathname.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return;
    m_codeKindButton->setEnabled(false);
    CommonReset();
    NotificationCenter::DefaultCenter().Post(kClearTabView, this);
    showMovieInformationWindows();
    // Posted with the file's folder path.
    NotificationCenter::DefaultCenter().Post("ZentrioNavigateToPathNotification", m_filePath);
}

void ResourceController::handleForOpenFile(const std::string& path)
{
    SetPath(path);
    if (!isReadableFileAtPath(m_fullpathname))
        return;
    // A path whose fast or full parse failed earlier gets only the crash alert and is not parsed
    // again.
    if (m_fullpathname == m_lastCrashFilePath) {
        ShowCrashAlert();
        return;
    }
    m_codeKindButton->setEnabled(false);
    CommonReset();
    NotificationCenter::DefaultCenter().Post(kClearTabView, this);
    showMovieInformationWindows();
    // A parse that fails now also shows the alert, after the outline and the information pane are
    // updated.
    if (m_bSWFFileCrashed)
        ShowCrashAlert();
    NotificationCenter::DefaultCenter().Post("ZentrioNavigateToPathNotification", m_filePath);
}

void ResourceController::playLastFile()
{
    std::string path = PreferenceText("pathForAppLaunch");
    // The preference path comes first, then the bundled intro movie; nothing happens if the chosen
    // path does not exist on disk.
    if (path.empty())
        path = vex::platform::PathForResource("Vexorin Intro", "swf");
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return;
    // Makes CommonReset open this file lazily, so it is parsed only when its row is chosen.
    m_playLastFile = true;
    SetPath(path);
    CommonReset();
    showMovieInformationWindows();
    NotificationCenter::DefaultCenter().Post("ZentrioNavigateToPathNotification", m_filePath);
}

void ResourceController::outlineViewRecaculate()
{
    // 100 points, wider when a shown row needs it: its check box, icon and
    // name (the delegate's size) after the indentation of its level.
    QStyleOptionViewItem option;
    option.initFrom(m_tree->viewport());
    option.font = m_tree->font();
    const int icon = m_tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_tree);
    option.decorationSize = m_tree->iconSize().isValid() ? m_tree->iconSize() : QSize(icon, icon);
    const int rootLevel = m_tree->rootIsDecorated() ? 1 : 0;
    int width = 100;
    // Walks only the visible rows: the root, then the children of rows that are expanded, each
    // with its depth.
    std::vector<std::pair<QModelIndex, int>> stack{{m_model->index(0, 0, {}), 0}};
    while (!stack.empty()) {
        const auto [index, level] = stack.back();
        stack.pop_back();
        if (!index.isValid())
            continue;
        // Takes the larger of the text width plus 48 points and the delegate's size hint. Example:
        // with indentation 20, level 2 and a decorated root adds 3 * 20 = 60, so a 150-point name
        // gives 198 + 60 = 258.
        const int content = std::max(QFontMetrics(option.font).horizontalAdvance(index.data().toString()) + 48,
                                     m_tree->itemDelegate()->sizeHint(option, index).width());
        width = std::max(width, content + (level + rootLevel) * m_tree->indentation());
        if (m_tree->isExpanded(index))
            for (int r = 0; r < m_model->rowCount(index); ++r)
                stack.push_back({m_model->index(r, 0, index), level + 1});
    }
    // Stored, then applied to the fixed-size column.
    m_checkWidth = width;
    m_tree->header()->resizeSection(0, width);
}
