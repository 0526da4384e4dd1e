// Small helpers between our strings and Qt's. Included by window code only.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "KMCommon/common/AppHooks.h"
#include "Platform/Base/UIServices.h"

namespace vex::platform {

inline QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string S(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
// The text of `key` in a string table.
inline QString Local(const char* table, const std::string& key)
{
    return QString::fromUtf8(GetLocalString(table, key.c_str()));
}
inline QWidget* AsWidget(WindowHandle handle) { return static_cast<QWidget*>(handle); }
inline WindowHandle Handle(QWidget* widget) { return widget; }

}  // namespace vex::platform
