// Names of the notifications between the shell's windows, and the reading of
// their objects: texts travel as std::string, the delegate as its pointer.
#pragma once

#include <any>
#include <string>

#include "Platform/Base/NotificationCenter.h"

inline constexpr const char* kDragedFileOnIcon = "DragedFileOnIcon";
inline constexpr const char* kCloseSplash = "CloseSplash";
inline constexpr const char* kSaveSWFNotification = "SaveSWFNotification";
inline constexpr const char* kSaveAsSWFNotification = "SaveAsSWFNotification";
inline constexpr const char* kNewResourceTreeNotification = "NewResourceTreeNotification";
inline constexpr const char* kNewResourceTreeForOpen = "NewResourceTreeForOpen";
inline constexpr const char* kSelectMovieInfoTab = "ZentrioSelectMovieInfoTabViewNotification";
inline constexpr const char* kEnableMenuItemSave = "EnableMenuItemSaveNotification";
inline constexpr const char* kEnableMenuItemSaveAs = "EnableMenuItemSaveAsNotification";
inline constexpr const char* kSaveLastPlayFile = "SaveLastPlayFile";

// The object as text (a std::string or a C string); empty otherwise.
inline std::string NotificationText(const vex::platform::Notification& note)
{
    if (const auto* s = std::any_cast<std::string>(&note.object))
        return *s;
    if (const auto* c = std::any_cast<const char*>(&note.object))
        return *c ? std::string(*c) : std::string();
    return {};
}

// The object read as a boolean text: true when it begins (after blanks) with
// "Y", "y", "T", "t" or a digit 1 to 9.
inline bool NotificationFlag(const vex::platform::Notification& note)
{
    const std::string text = NotificationText(note);
    size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string::npos)
        return false;
    const char c = text[i];
    if (c == '+' || c == '-')
        ++i;
    if (i >= text.size())
        return false;
    const char d = text[i];
    return d == 'Y' || d == 'y' || d == 'T' || d == 't' || (d >= '1' && d <= '9');
}
