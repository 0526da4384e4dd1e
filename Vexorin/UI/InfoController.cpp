/*
 * Fills the information panel's four tab tables from notifications, and turns a movie summary into
 * the Movie Info rows that it posts. The Tab enum indexes both kTabIds and m_tables, which the
 * constructor builds in the same order. Resource-browser notifications set the node to show; the
 * current tab then picks which table is rebuilt, and a tab change rebuilds it again. Movie Info is
 * filled only by the "movieInfo" notification, which uses the "isFlv" flag posted just before it.
 * Each fill replaces the whole table, headers included.
 */
#include "Vexorin/UI/InfoController.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <any>

#include "Platform/Qt/QtSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/InfoTables.h"
#include "Vexorin/UI/Notifications.h"
#include "Vexorin/UI/ResourceController.h"

using vex::platform::Notification;
using vex::platform::NotificationCenter;
using vex::platform::Q;

namespace {

enum Tab { kTagInfo, kInstance, kLabel, kMovieInfoTab, kTabCount };
const char* const kTabIds[kTabCount] = {"Tag Info", "Instance", "Label", "Movie Info"};

// Movie texts are shown as they are: the cell is plain text, and the tool tip
// is escaped so that Qt does not take markup in a name for rich text.
QTableWidgetItem* PlainItem(const std::string& text)
{
    // Items get no editable flag, so cells can be selected but never edited, on top of the table's
    // NoEditTriggers.
    auto* item = new QTableWidgetItem(Q(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(Qt::convertFromPlainText(Q(text), Qt::WhiteSpaceNormal));
    return item;
}

}  // namespace

// A function-local static, built on the first call and shared by every caller.
MovieInfoController& MovieInfoController::sharedMovieInfoController()
{
    static MovieInfoController shared;
    return shared;
}

void MovieInfoController::setMovieInformation(const tagMovieInformation& info, const std::string& fileName,
                                              const std::string& fullPath)
{
    // The FLV check uses only the file name; FLV rows are read from the path on disk, while SWF
    // rows come from the parsed summary and the Flex flag.
    const bool flv = IsFlvName(fileName);
    const std::vector<std::string> values = flv ? FlvMovieInfoValues(fullPath) : SwfMovieInfoValues(info, m_isFlex);
    NotificationCenter& center = NotificationCenter::DefaultCenter();
    // "isFlv" must go out before "movieInfo": the movieInfo observer fills the table at once,
    // using the m_isFlv that the isFlv observer has just set.
    center.Post(kIsFlv, std::string(flv ? "true" : "false"));
    center.Post(kMovieInfo, values);
}

InfoController::InfoController(QWidget* parent)
{
    m_infotabview = new QTabWidget(parent);
    m_infotabview->setObjectName("infoTabView");
    for (int t = 0; t < kTabCount; ++t) {
        auto* table = new QTableWidget(m_infotabview);
        table->setObjectName(QString("infoTable%1").arg(t));
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->setVisible(false);
        table->horizontalHeader()->setDefaultSectionSize(125);
        table->horizontalHeader()->setStretchLastSection(true);
        m_tables.push_back(table);
        m_infotabview->addTab(table, Q(kTabIds[t]));
    }
    // Empty rows lay down only the column titles, so these tabs show headers before any movie is
    // parsed.
    FillTable(kInstance, InstanceTable(CSWFParse()).columns, {});
    FillTable(kLabel, LabelTable(CSWFParse()).columns, {});
    FillTable(kMovieInfoTab, MovieInfoTable({}, false).columns, {});

    NotificationCenter& center = NotificationCenter::DefaultCenter();
    m_observers.push_back(center.Observe(kNewTabView, [this](const Notification& n) { handleContentChange(n, false); }));
    m_observers.push_back(
        center.Observe(kNewTabViewForCliRes, [this](const Notification& n) { handleContentChange(n, true); }));
    m_observers.push_back(center.Observe(kClearTabView, [this](const Notification&) { handleClearInformation(); }));
    m_observers.push_back(center.Observe(kMovieInfo, [this](const Notification& n) {
        // any_cast to a pointer yields null when the payload is not a vector of strings; such a
        // notification is ignored. An empty vector is stored but leaves the table as it was.
        if (const auto* values = std::any_cast<std::vector<std::string>>(&n.object)) {
            m_infoValues = *values;
            if (!m_infoValues.empty())
                ShowMovieInfo();
        }
    }));
    m_observers.push_back(
        center.Observe(kIsFlv, [this](const Notification& n) { m_isFlv = NotificationText(n) == "true"; }));
    m_observers.push_back(center.Observe(kSelectMovieInfoTab, [this](const Notification&) { selectTab("Movie Info"); }));
    // The tab widget is the connection's context object, so the lambda is disconnected when the
    // widget is destroyed.
    QObject::connect(m_infotabview, &QTabWidget::currentChanged, m_infotabview, [this](int) { ShowInformation(); });
}

// The observer tokens are dropped in the destructor body, before any other member is destroyed.
InfoController::~InfoController() { m_observers.clear(); }

std::string InfoController::currentTabId() const
{
    const int i = m_infotabview->currentIndex();
    // currentIndex is -1 when there is no current tab, which maps to "".
    return i >= 0 && i < kTabCount ? kTabIds[i] : "";
}

void InfoController::selectTab(const std::string& id)
{
    // An unknown id changes nothing. Setting the index that is already current emits no
    // currentChanged.
    for (int t = 0; t < kTabCount; ++t)
        if (id == kTabIds[t])
            m_infotabview->setCurrentIndex(t);
}

void InfoController::handleContentChange(const Notification& note, bool clickedResource)
{
    const auto* sender = std::any_cast<ResourceController*>(&note.object);
    // Without a ResourceController* payload, the shared browser is used instead; if that is null
    // too, nothing changes.
    m_controller = sender ? *sender : ResourceController::sharedResourceController();
    if (!m_controller)
        return;
    m_bResourcePasred = m_controller->IsResourceParsed();
    if (!m_bResourcePasred)
        return;
    const std::string key = clickedResource ? m_controller->getClickResKey() : m_controller->getSelItemKey();
    m_pSelTreeItem = m_controller->FindNode(key);
    // A tree-selection node with no parent is the movie itself and belongs on Movie Info; any
    // child node goes to Tag Info. Clicked resources never switch tabs.
    if (!clickedResource && m_pSelTreeItem) {
        const std::string tab = m_pSelTreeItem->parent ? "Tag Info" : "Movie Info";
        if (tab != currentTabId()) {
            // Returning here avoids drawing twice: the currentChanged signal calls
            // ShowInformation. This happens only when the tab really differs, because selecting
            // the current tab emits nothing.
            selectTab(tab);  // the tab's change shows the node
            return;
        }
    }
    ShowInformation();
}

void InfoController::handleClearInformation()
{
    m_pSelTreeItem = nullptr;
    // The Movie Info table is kept, because its rows come from the movie and not from the selected
    // node.
    for (int t : {kTagInfo, kInstance, kLabel})
        m_tables[static_cast<size_t>(t)]->setRowCount(0);
}

void InfoController::ShowInformation()
{
    if (!m_pSelTreeItem || !m_bResourcePasred)
        return;
    // Movie Info is not handled here; any other tab id leaves every table as it is.
    const CSWFParse& movie = *CCocoaSWFParser::Instance();
    const std::string tab = currentTabId();
    if (tab == "Tag Info") {
        // The previous child type is passed in, and the result is kept for the next call.
        m_chiletype = FirstChildType(m_pSelTreeItem, m_chiletype);
        const InfoTable t = TagInfoTable(movie, m_pSelTreeItem, m_chiletype);
        FillTable(kTagInfo, t.columns, t.rows);
    } else if (tab == "Instance") {
        const InfoTable t = InstanceTable(movie);
        FillTable(kInstance, t.columns, t.rows);
    } else if (tab == "Label") {
        const InfoTable t = LabelTable(movie);
        FillTable(kLabel, t.columns, t.rows);
    }
}

void InfoController::ShowMovieInfo()
{
    const InfoTable t = MovieInfoTable(m_infoValues, m_isFlv);
    FillTable(kMovieInfoTab, t.columns, t.rows);
}

void InfoController::FillTable(int tab, const std::vector<std::string>& columns,
                               const std::vector<std::vector<std::string>>& rows)
{
    QTableWidget* table = m_tables[static_cast<size_t>(tab)];
    // clear() also removes the header labels, which are set again just below.
    table->clear();
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const std::string& c : columns)
        titles << Q(c);
    table->setHorizontalHeaderLabels(titles);
    table->setRowCount(static_cast<int>(rows.size()));
    // Cells past the column count are dropped. A row shorter than the columns leaves its last
    // cells empty.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size() && c < columns.size(); ++c)
            table->setItem(static_cast<int>(r), static_cast<int>(c), PlainItem(rows[r][c]));
}
