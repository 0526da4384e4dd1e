/*
 * Turns a shape's record list into XFL. BuildLibraryObject walks the records and, for each stretch
 * that starts after a new-styles change record, adds a layer whose single frame holds one DOMShape
 * from BuildAtomShape. BuildAtomShape writes that stretch's fill and stroke lists. It then feeds
 * change records in runs, and edge records one at a time, to an EdgeWriter. The writer keeps the
 * pen, the selected style indexes and the open edge text. It emits an Edge each time a run changes
 * styles, and once at the end. The iterator passed by reference carries progress through the
 * records between the two functions.
 */
#include "FLAConvert/XFLLib/XFLShape.h"

#include "FLAConvert/XFLLib/XFLStyles.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "VAVIza/CSWFLib/kroShape.h"

// Comes before every end point, so each segment's text ends in "!x y". That point is also the
// start of the next segment, and RemoveLastPoint cuts the last one.
const std::string XFLShape::m_szEdgeSeperator = "!";
const std::string XFLShape::m_szStraightSeperator = "|";
const std::string XFLShape::m_szCDeltaSeperator = "[";

namespace {

// Pen positions are sums of 32-bit deltas; 64 bits keep them exact.
struct Point {
    // Signed 64-bit, so two extreme 32-bit deltas still fit: 2147483647 + 2147483647 = 4294967294.
    int64_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
    std::string Text() const { return std::to_string(x) + " " + std::to_string(y); }
};

// Returns null for any record that is not a change record, so callers can test and cast in one
// step.
const kroShapeRecordChange* AsChange(const kroShapeRecord* record)
{
    return record->m_type == kroRecordChange ? static_cast<const kroShapeRecordChange*>(record) : nullptr;
}

// True only for change records flagged with new styles. These end a DOMShape and start a new
// layer.
bool BringsNewStyles(const kroShapeRecord* record)
{
    const kroShapeRecordChange* change = AsChange(record);
    return change && change->m_newStyles;
}

// Tells whether the change selects any fill or line index; a move alone does not count.
bool SetsStyle(const kroShapeRecordChange* c)
{
    return c->m_hasLineStyle || c->m_hasFillStyle0 || c->m_hasFillStyle1;
}

// The edge list of one DOMShape: the open edge text, the pen and the
// selected styles.
class EdgeWriter {
public:
    // Holds references, so edges and doc must outlive the writer.
    EdgeWriter(XFLElement& edges, XFLDocument& doc) : m_edges(edges), m_doc(doc) {}

    // Zero-length lines are dropped. The pen moves first, so both points written are the new end:
    // from pen (100, 200), a delta of (50, 0) appends "|150 200!150 200".
    void Straight(const kroShapeRecordEdgeStraight& s)
    {
        if (s.m_dx == 0 && s.m_dy == 0)
            return;
        StartPoint();
        m_pen = {m_pen.x + s.m_dx, m_pen.y + s.m_dy};
        m_text += XFLShape::m_szStraightSeperator + m_pen.Text() + XFLShape::m_szEdgeSeperator + m_pen.Text();
    }

    // The control point is relative to the pen and the end is relative to the control point. A
    // curve whose end equals the pen is dropped whatever its control point: from (0, 0), deltas
    // (10, 10) then (-10, -10) end back at (0, 0).
    void Curve(const kroShapeRecordEdgeCurved& c)
    {
        const Point control{m_pen.x + c.m_controlDX, m_pen.y + c.m_controlDY};
        const Point end{control.x + c.m_anchorDX, control.y + c.m_anchorDY};
        if (end == m_pen)
            return;
        StartPoint();
        m_text += XFLShape::m_szCDeltaSeperator + control.Text() + " " + end.Text() + XFLShape::m_szEdgeSeperator +
                  end.Text();
        m_pen = end;
    }

    // Applies a run of consecutive change records as one. If any record selects a style and the
    // text holds more than the bare "!", the open edge is first written with the old styles; a run
    // that only moves keeps the same Edge. Selections apply in order, so the last record wins for
    // each index.
    void StyleRun(const std::vector<const kroShapeRecordChange*>& run)
    {
        bool setsStyle = false;
        for (const kroShapeRecordChange* c : run)
            setsStyle = setsStyle || SetsStyle(c);
        if (setsStyle && m_text != XFLShape::m_szEdgeSeperator) {
            Write();
            m_text = XFLShape::m_szEdgeSeperator;
        }
        for (const kroShapeRecordChange* c : run) {
            if (c->m_hasFillStyle0)
                m_fill0 = c->m_fillStyle0 & 0xFFFF;
            if (c->m_hasFillStyle1)
                m_fill1 = c->m_fillStyle1 & 0xFFFF;
            if (c->m_hasLineStyle)
                m_line = c->m_lineStyle & 0xFFFF;
            if (c->m_hasMove)
                m_pen = {c->m_moveX, c->m_moveY};
        }
        // Replaces everything after the last "!" with the pen, so a move overwrites the pending
        // start point: "!100 200|150 250!150 250" moved to (300, 300) becomes "!100 200|150
        // 250!300 300". On the bare "!" it just adds the pen.
        m_text = m_text.substr(0, m_text.rfind(XFLShape::m_szEdgeSeperator) + 1) + m_pen.Text();
    }

    // Always adds an Edge, even when the text has no segments, and a zero style index leaves its
    // attribute out. The trailing point is cut, so "!0 0|5 0!5 0" is written as "!0 0|5 0".
    void Write()
    {
        XFLElement edge = XFLAppend(m_edges, m_doc, "Edge");
        if (m_fill0)
            edge->setAttribute("fillStyle0", GetString(static_cast<int>(m_fill0)));
        if (m_fill1)
            edge->setAttribute("fillStyle1", GetString(static_cast<int>(m_fill1)));
        if (m_line)
            edge->setAttribute("strokeStyle", GetString(static_cast<int>(m_line)));
        edge->setAttribute("edges", XFLShape::RemoveLastPoint(m_text));
    }

private:
    // A range that begins with an edge starts from the pen.
    void StartPoint()
    {
        // Only the bare "!" gets the pen; after StyleRun the text already has a start point.
        if (m_text == XFLShape::m_szEdgeSeperator)
            m_text += m_pen.Text();
    }

    XFLElement& m_edges;
    XFLDocument& m_doc;
    // The bare separator means no segments and no start point yet.
    std::string m_text = XFLShape::m_szEdgeSeperator;
    Point m_pen;
    // Zero means nothing is selected for that side or for the stroke.
    uint16_t m_fill0 = 0, m_fill1 = 0, m_line = 0;
};

}  // namespace

// Fills and strokes are numbered from 1 in list order. Change records are gathered into a run and
// applied only when an edge follows or the range ends, so consecutive changes act as one. Records
// of any other type are passed over.
void XFLShape::BuildAtomShape(XFLElement& parent, XFLDocument& doc, Records::const_iterator& current,
                              Records::const_iterator end, const Fills& fills, const Lines& lines,
                              const kroShapeRecordChange* opening)
{
    XFLElement shape = XFLAppend(parent, doc, "DOMShape");
    XFLElement fillList = XFLAppend(shape, doc, "fills");
    int index = 0;
    for (const auto& fill : fills)
        XFLFillStyle(fill.get()).BuildAppend(fillList, doc, ++index);
    index = 0;
    for (const auto& line : lines)
        XFLLineStyle(line.get()).BuildAppend(shape, doc, ++index);
    XFLElement edges = XFLAppend(shape, doc, "edges");

    EdgeWriter writer(edges, doc);
    std::vector<const kroShapeRecordChange*> run;
    if (opening)
        run.push_back(opening);
    // Stops before the next new-styles record and leaves current pointing at it, so the caller can
    // start a new layer there.
    while (current != end && !BringsNewStyles(current->get())) {
        const kroShapeRecord* record = current->get();
        if (const kroShapeRecordChange* change = AsChange(record)) {
            run.push_back(change);
            ++current;
            continue;
        }
        if (!run.empty()) {
            writer.StyleRun(run);
            run.clear();
        }
        if (record->m_type == kroRecordStraight)
            writer.Straight(*static_cast<const kroShapeRecordEdgeStraight*>(record));
        else if (record->m_type == kroRecordCurved)
            writer.Curve(*static_cast<const kroShapeRecordEdgeCurved*>(record));
        ++current;
    }
    if (!run.empty())
        writer.StyleRun(run);
    writer.Write();
}

std::string XFLShape::RemoveLastPoint(const std::string& text)
{
    const size_t at = text.rfind(m_szEdgeSeperator);
    return at == std::string::npos ? text : text.substr(0, at);
}

std::string XFLShape::AssignLayerID()
{
    // Pre-increments, so the first call gives "Layer 1". The counter is not reset here, and it
    // also picks the layer colour.
    return "Layer " + std::to_string(++m_layerCount);
}

std::string XFLShape::FolderName() const
{
    return KindFolderName(XFLLibrary::folders().SHAPE_FOLDER);
}

// m_pObj and the item name are set even when obj is not a shape; in that case m_content is left as
// it was.
void XFLShape::BuildLibraryObject(kroObj* obj)
{
    m_pObj = obj;
    m_itemName = GetObjTypeIDName(obj);
    const auto* shape = dynamic_cast<const kroShape*>(obj);
    if (!shape)
        return;
    XFLDocument doc = XFLNewDocument();
    XFLElement root = doc->createElement("DOMSymbolItem");
    XFLSetNamespaces(root);
    root->setAttribute("sourceLibraryItemHRef", m_itemName);
    root->setAttribute("symbolType", "graphic");
    root->setAttribute("name", FolderName());
    XFLElement timeline = XFLAppend(root, doc, "timeline");
    XFLElement domTimeline = XFLAppend(timeline, doc, "DOMTimeline");
    domTimeline->setAttribute("name", m_itemName);
    XFLElement layers = XFLAppend(domTimeline, doc, "layers");

    const Fills* fills = &shape->m_fillStyles;
    const Lines* lines = &shape->m_lineStyles;
    auto it = shape->m_records.cbegin();
    const auto end = shape->m_records.cend();
    bool first = true;
    while (it != end) {
        const kroShapeRecordChange* opening = nullptr;
        // Consecutive new-styles records collapse: only the last one supplies the style lists and
        // the opening selections. Before any such record, the shape's own style lists apply.
        for (; it != end && BringsNewStyles(it->get()); ++it) {
            opening = AsChange(it->get());
            fills = &opening->m_fillStyles;
            lines = &opening->m_lineStyles;
        }
        XFLElement layer = doc->createElement("DOMLayer");
        // Each new layer goes in front, so the last one built is listed first and Layer 1 ends up
        // last.
        layers->insertBefore(layer, layers->firstChild());
        layer->setAttribute("name", AssignLayerID());
        layer->setAttribute("color", XFLLayerColor::GetLayerColor(m_layerCount));
        layer->setAttribute("current", "true");
        layer->setAttribute("isSelected", first ? "true" : "false");
        first = false;
        XFLElement frames = XFLAppend(layer, doc, "frames");
        XFLElement frame = XFLAppend(frames, doc, "DOMFrame");
        frame->setAttribute("index", "0");
        frame->setAttribute("motionTweenScale", "false");
        frame->setAttribute("keyMode", "8192");
        XFLElement elements = XFLAppend(frame, doc, "elements");
        // Advances it past this style set. When the records end on a new-styles record, that last
        // layer still gets a DOMShape with one empty Edge.
        BuildAtomShape(elements, doc, it, end, *fills, *lines, opening);
    }
    m_content = XFLSerialize(root);
}

bool XFLShape::WriteToFile(std::string)
{
    return WriteToKindFolder(XFLLibrary::folders().SHAPE_FOLDER);
}

void XFLShape::AddDescription(XFLElement& root, XFLDocument& doc)
{
    // The include points at the same folder-qualified name the item is written under.
    AddInclude(root, doc, FolderName() + ".xml");
}
