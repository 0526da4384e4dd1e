// Images of the movie model as XFL bitmap items: a "DOMBitmapItem" entry in
// the media list of DOMDocument.xml and the picture in bin/<item>.dat (the
// JPEG bytes, or the decoded pixels zlib-compressed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class XFLImage : public XFLObject {
public:
    XFLImage() = default;

    void BuildLibraryObject(kroObj* obj) override { m_pObj = obj; }
    // Creates the folders and writes the data file; false when it cannot be
    // written (true, without a file, for an image without data).
    bool WriteToFile(std::string) override;
    void AddDescription(XFLElement& root, XFLDocument& doc) override;
    // The data file of obj; false for no object or when writing fails. No
    // file for an image without data of a known kind.
    static bool WriteImageDat(const kroObj* obj);
    // The data file's bytes; empty for an image without data.
    static std::vector<uint8_t> ImageDat(const kroObj* obj);
};

// Shared by the media items (bitmaps, sounds, videos).
// A new entry named `element` in root's "media" list (made when missing).
XFLElement XFLAppendMedia(XFLElement& root, XFLDocument& doc, const std::string& element);
// "linkageExportForAS"/"linkageIdentifier" of an exported item and
// "linkageExportForRS"/"linkageURL" of one with a URL.
void XFLSetMediaLinkage(XFLElement& entry, const XFLObject& item);
// Creates the LIBRARY kind folder (when folders are on) and the bin folder;
// false when the bin folder cannot be made.
bool XFLPrepareMediaFolders(const std::string& kindFolder);
// Writes bin/<name>.dat; false when writing fails. Nothing is written (and
// that is no failure) for no bytes.
bool XFLWriteBinFile(const std::string& name, const std::vector<uint8_t>& bytes);
