// DOMDocument.xml: the stage, one entry per library item, the main timeline
// "Scene 1" and the colour swatches of the palette.
#pragma once

#include <array>
#include <string>

#include "FLAConvert/XFLLib/XFLXml.h"

class XFLLibrary;
class kroMovieClip;

class XFLDOMDocument {
public:
    void SetMovieProperties(unsigned long width, unsigned long height, float frameRate, unsigned long backgroundColor);
    // "Layer n", counting from 1.
    std::string AssignLayerID();
    // The whole file text (no XML declaration).
    std::string BuildDocument(kroMovieClip* mainTimeline, XFLLibrary* library);

    static void BuildswatchLists(XFLElement& root, XFLDocument& doc);
    static void BuildextendedSwatchLists(XFLElement& root, XFLDocument& doc);

    // Row k of the palette: colour, hue, saturation, brightness; an empty
    // text is an attribute left out.
    using SwatchRow = std::array<std::string, 4>;
    static constexpr int kSwatchCount = 252;
    static SwatchRow SwatchRowAt(int k);

    unsigned long m_width = 550;
    unsigned long m_height = 400;
    float m_frameRate = 12.0f;
    unsigned long m_backgroundColor = 0xFFFFFF;
    int m_layerCount = 0;
};
