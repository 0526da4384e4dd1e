// The archive of one Page or Symbol stream: class-tagged records numbered as
// they are written, references to records already written and the block that
// closes a record's list of children. Class and object indices share one
// numbering that starts again in every stream.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class oFLABinStream;
class CFLAPageStorage;

// Base of every record of a page stream.
class CFLAEntry {
public:
    explicit CFLAEntry(std::string className) : m_className(std::move(className)) {}
    virtual ~CFLAEntry() = default;
    CFLAEntry(const CFLAEntry&) = default;
    CFLAEntry& operator=(const CFLAEntry&) = default;

    // Writes the record's body (after its class tag); returns its object
    // index, or -1 when the record could not be written whole.
    virtual int64_t Write(CFLAPageStorage& storage) = 0;

    uint32_t m_index = 0;  // set by CFLAPageStorage::WriteEntry
    std::string m_className;
};

class CFLAPageStorage {
public:
    explicit CFLAPageStorage(oFLABinStream* os) : m_os(os) {}

    void Reset();
    // Class tag and version byte, numbering, then the entry's body; returns
    // what the entry's Write returns.
    int64_t WriteEntry(CFLAEntry& entry);
    // A reference to a record already written.
    static void WriteEntryID(CFLAPageStorage& storage, uint32_t index);
    // Closes a list of child records; returns its length (8 or 10 bytes).
    int WriteContainerBloak();
    oFLABinStream& get_os();

    // A static text placed in this stream is written as an instance of its
    // symbol (false only in the stream of that symbol).
    bool m_textAsSymbol = false;
    std::map<std::string, uint32_t> m_classes;
    oFLABinStream* m_os;
    uint32_t m_counter = 0;
};
