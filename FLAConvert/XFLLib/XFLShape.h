// Shapes of the movie model as XFL: one "DOMShape" (fills, strokes and the
// "Edge" path texts) for a run of shape records, and every library shape as
// a graphic symbol item with one layer per style set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class kroFillStyle;
class kroLineStyle;
class kroShapeRecord;
class kroShapeRecordChange;

class XFLShape : public XFLObject {
public:
    using Records = std::vector<std::unique_ptr<kroShapeRecord>>;
    using Fills = std::vector<std::unique_ptr<kroFillStyle>>;
    using Lines = std::vector<std::unique_ptr<kroLineStyle>>;

    XFLShape() = default;

    // Appends one "DOMShape" for the records from current on, up to end or
    // the next record that brings new styles, where current is left.
    // `opening`, when given, is the new-styles record that opened this style
    // set: its selections and move count as the first style change.
    static void BuildAtomShape(XFLElement& parent, XFLDocument& doc, Records::const_iterator& current,
                               Records::const_iterator end, const Fills& fills, const Lines& lines,
                               const kroShapeRecordChange* opening = nullptr);
    // The text before its last "!"; the whole text when it has none.
    static std::string RemoveLastPoint(const std::string& text);
    // "Layer n", counting from 1 per item.
    std::string AssignLayerID();

    void BuildLibraryObject(kroObj* obj) override;
    bool WriteToFile(std::string folder) override;
    void AddDescription(XFLElement& root, XFLDocument& doc) override;

    static const std::string m_szEdgeSeperator;
    static const std::string m_szStraightSeperator;
    static const std::string m_szCDeltaSeperator;

private:
    // The item name with the kind folder in front when folders are on.
    std::string FolderName() const;

    int m_layerCount = 0;
};
