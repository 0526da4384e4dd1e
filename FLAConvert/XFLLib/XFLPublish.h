// PublishSettings.xml (the publish profile that compiles the document back
// into a movie) and the XMP text of META-INF/metadata.xml.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLXml.h"

class XFLPubSetting {
public:
    // This thread's settings, made with the defaults on first use (and on
    // the first use after a release).
    static XFLPubSetting* Instance();
    // Drops this thread's settings; every export ends with it.
    static void ReleaseInstance();

    // The text of PublishSettings.xml.
    std::string GetXMLString() const;
    // The XMP text of the application's metadata string; empty when that
    // gives no item.
    std::string GetXMPContent() const;

    // Items of a metadata string: the text before each comma, then the last
    // piece without its extension (dropped when it has none).
    static std::vector<std::string> SplitMetaItems(const std::string& meta);
    // The XMP text of the items (the web statement first, then keywords);
    // empty for no item.
    static std::string ComposeXMP(const std::vector<std::string>& items);

    std::string m_flashFileName = "default.swf";
    int m_defaultNames = 1;
    int m_flash = 1;
    int m_flashDefaultName = 1;
    int m_version = 10;
    int m_actionScriptVersion = 3;
    std::string m_documentClass;
    std::string m_libraryVersions;
    std::string m_as3ConfigConst = "CONFIG::FLASH_AUTHORING=\"true\"";
    int m_compressMovie = 1;
    int m_as3Optimize = 1;
    std::string m_defaultLibraryLinkage = "rsl";
    std::string m_rslPreloaderMethod = "wrap";
    std::string m_rslPreloaderSWF = "$(AppConfig)/ActionScript 3.0/rsls/loader_animation.swf";
};

// A text child holding the value (the number in decimal).
void AddTextNode(XFLElement& element, std::string text, XFLDocument& doc);
void AddTextNode(XFLElement& element, int value, XFLDocument& doc);
