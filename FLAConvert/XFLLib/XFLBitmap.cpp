/*
 * Writes images of the movie model as XFL bitmap items. AddDescription adds a DOMBitmapItem entry
 * to the document's media list, and WriteToFile creates the folders and writes the picture bytes
 * to a .dat file in the bin folder. The entry's bitmapDataHRef and the data file's name both come
 * from GetObjTypeIDName, so the two must stay in step. The free helpers are shared with the other
 * media kinds.
 */
#include "FLAConvert/XFLLib/XFLBitmap.h"

#include "FLAConvert/FlaLib/FLAMediaPayload.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "VAVIza/CSWFLib/kroImage.h"

XFLElement XFLAppendMedia(XFLElement& root, XFLDocument& doc, const std::string& element)
{
    // The media list is made only the first time, so later items join the same list.
    XFLElement media = XFLFirstOrAppend(root, doc, "media");
    return XFLAppend(media, doc, element);
}

void XFLSetMediaLinkage(XFLElement& entry, const XFLObject& item)
{
    // Only linkage type 1 exports for ActionScript. A URL adds the runtime-sharing pair on its
    // own, so one item can carry both.
    if (item.m_linkageType == 1) {
        entry->setAttribute("linkageExportForAS", "true");
        XFLSetMovieText(entry, "linkageIdentifier", item.m_linkageIdentifier);
    }
    if (!item.m_linkageURL.empty()) {
        entry->setAttribute("linkageExportForRS", "true");
        XFLSetMovieText(entry, "linkageURL", item.m_linkageURL);
    }
}

bool XFLPrepareMediaFolders(const std::string& kindFolder)
{
    const XFLLibrary::Folders& folders = XFLLibrary::folders();
    // The kind folder is made only when folders are on, and its result is ignored. Only a bin
    // folder that cannot be made fails the call.
    if (folders.CREATEFOLDER)
        UA_CreateDirectory(folders.LIBRARY_FOLDER + kindFolder + "/");
    return UA_CreateDirectory(folders.BIN_FOLDER) != 0;
}

bool XFLWriteBinFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // Written even without data: the document names every data file.
    const std::string& bin = XFLLibrary::folders().BIN_FOLDER;
    const std::string path = bin + name + ".dat";
    // Refuses an empty name and any name whose resulting path IsPathUnder does not place under the
    // bin folder.
    if (name.empty() || !IsPathUnder(bin, path))
        return false;
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

void XFLImage::AddDescription(XFLElement& root, XFLDocument& doc)
{
    const auto* image = dynamic_cast<const kroImage*>(m_pObj);
    if (!image)
        return;
    XFLElement entry = XFLAppendMedia(root, doc, "DOMBitmapItem");
    m_itemName = GetObjTypeIDName(image);
    const std::string name = KindFolderName(XFLLibrary::folders().IMAGE_FOLDER);
    entry->setAttribute("name", name);
    entry->setAttribute("href", name);
    entry->setAttribute("bitmapDataHRef", m_itemName + ".dat");
    XFLSetMediaLinkage(entry, *this);
    // JPEG images are flagged as such; every other kind is declared lossless and told not to reuse
    // imported JPEG data.
    if (image->m_gimgType == gimageJPEG) {
        entry->setAttribute("isJPEG", "true");
    } else {
        entry->setAttribute("useImportedJPEGData", "false");
        entry->setAttribute("compressionType", "lossless");
    }
    entry->setAttribute("allowSmoothing", "true");
}

bool XFLImage::WriteToFile(std::string)
{
    // The folders come first; the data file is written only when the bin folder exists.
    return XFLPrepareMediaFolders(XFLLibrary::folders().IMAGE_FOLDER) && WriteImageDat(m_pObj);
}

std::vector<uint8_t> XFLImage::ImageDat(const kroObj* obj)
{
    const auto* image = dynamic_cast<const kroImage*>(obj);
    if (!image)
        return {};
    std::vector<uint8_t> body = FLAImageMediaBody(*image);
    // An image that does not decode stays an image of its size without pixels.
    if (body.empty())
        body = FLALosslessImageBody(0, nullptr, nullptr, 0, image->m_width, image->m_height);
    return body;
}

bool XFLImage::WriteImageDat(const kroObj* obj)
{
    // A null object fails before any name is made. The file name matches the bitmapDataHRef that
    // AddDescription writes.
    return obj && XFLWriteBinFile(GetObjTypeIDName(obj), ImageDat(obj));
}
