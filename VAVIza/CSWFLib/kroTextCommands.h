// The text edit container's undo history: a small command framework (command,
// group, invoker) and the text commands that reverse themselves.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroTextFormat.h"

class CTextEditBase;

class CProtoCommand {
public:
    virtual ~CProtoCommand() = default;
    virtual bool CanMerge() { return false; }
    virtual void Merge(CProtoCommand*) {}
    virtual void Execute() = 0;
    virtual void UnExecute() = 0;
    virtual int GetType() = 0;
};

class CCommand : public CProtoCommand {
public:
    int GetType() override { return 0; }
};

// Children run first to last and are undone last to first; owned.
class CCommandGroup : public CCommand {
public:
    ~CCommandGroup() override;
    int GetType() override { return 1; }
    void Execute() override;
    void UnExecute() override;

    std::vector<CCommand*> m_vCommands;
};

class CInvoker {
public:
    CInvoker() = default;
    virtual ~CInvoker();
    CInvoker(const CInvoker&) = delete;
    CInvoker& operator=(const CInvoker&) = delete;

    // The history owns cmd from here on.
    void ExecCommand(CCommand* cmd);
    void PushCommand(CCommand* cmd);
    // Runs cmd as a part of the command on top of the undo stack (the top
    // becomes a group first). A command that groups further commands while
    // it runs finds that group on top, so every command is owned once.
    void ExecAndGroup(CCommand* cmd);
    void ClearCommands();
    // Playback: undo moves the top command to the redo stack, redo back.
    bool Undo();
    bool Redo();

    std::deque<CCommand*> m_undoStack;
    std::deque<CCommand*> m_redoStack;
    bool m_bModified = true;

private:
    static void Free(std::deque<CCommand*>& stack);
};

class CTEInvoker : public CInvoker {
public:
    void DoChangeFormat(const CTextFormat& fmt, unsigned mask);
    void DoReplace(const wchar_t* text);
};

class CTECommand : public CCommand {
public:
    explicit CTECommand(CTextEditBase* edit);
    void BackupPos();
    void RestorePos(signed char locked);

    CTextEditBase* m_pEdit;  // not owned
    tagPOINT m_ptSelStart;
    tagPOINT m_ptSelEnd;
    int m_nCol = 0;
    int m_nRow = 0;

protected:
    // Rows of the saved selection widened to whole paragraphs.
    void AffectedRows(const tagPOINT& start, const tagPOINT& end, int& first, int& last) const;
};

class CTECommand_Return : public CTECommand {
public:
    using CTECommand::CTECommand;
    void Execute() override;
    void UnExecute() override;
    int m_nNewRow = 0;
};

class CTECommand_ReverseReturn : public CTECommand {
public:
    using CTECommand::CTECommand;
    void Execute() override;
    void UnExecute() override;
    int m_nNewCol = 0;
    int m_nNewRow = 0;
};

class CTECommand_Replace : public CTECommand {
public:
    CTECommand_Replace(CTextEditBase* edit, const wchar_t* text);
    void Execute() override;
    void UnExecute() override;
    oBinStream m_stream;
    std::wstring m_strText;
    int m_nNewCol = 0;
    int m_nNewRow = 0;
};

class CTECommand_ChangeFmt : public CTECommand {
public:
    CTECommand_ChangeFmt(CTextEditBase* edit, unsigned mask, const CTextFormat& format);
    void Execute() override;
    void UnExecute() override;
    oBinStream m_stream;
    unsigned m_nMask;
    CTextFormat m_format;
    tagPOINT m_ptNewSelStart;
    tagPOINT m_ptNewSelEnd;
};

// Left margin, right margin and indent share their old values and undo.
class CTECommand_ParaSpacing : public CTECommand {
public:
    enum Kind { kMarginLeft, kMarginRight, kIndent };
    CTECommand_ParaSpacing(CTextEditBase* edit, Kind kind, int value);
    void Execute() override;
    void UnExecute() override;
    std::vector<int> m_vMarginLeft;
    std::vector<int> m_vMarginRight;
    std::vector<int> m_vIndent;
    int m_nValue;
    tagPOINT m_ptNewSelStart;
    tagPOINT m_ptNewSelEnd;

private:
    Kind m_kind;
};

class CTECommand_MarginLeft : public CTECommand_ParaSpacing {
public:
    CTECommand_MarginLeft(CTextEditBase* edit, int value) : CTECommand_ParaSpacing(edit, kMarginLeft, value) {}
};
class CTECommand_MarginRight : public CTECommand_ParaSpacing {
public:
    CTECommand_MarginRight(CTextEditBase* edit, int value) : CTECommand_ParaSpacing(edit, kMarginRight, value) {}
};
class CTECommand_Indent : public CTECommand_ParaSpacing {
public:
    CTECommand_Indent(CTextEditBase* edit, int value) : CTECommand_ParaSpacing(edit, kIndent, value) {}
};

class CTECommand_Align : public CTECommand {
public:
    CTECommand_Align(CTextEditBase* edit, unsigned align);
    void Execute() override;
    void UnExecute() override;
    std::vector<unsigned> m_vAlign;
    unsigned m_nAlign;

private:
    void Apply(bool restore);
};

class CTECommand_LineSpacing : public CTECommand {
public:
    CTECommand_LineSpacing(CTextEditBase* edit, int spacing);
    void Execute() override;
    void UnExecute() override;
    std::vector<int> m_vLineSpacing;
    int m_nLineSpacing;

private:
    void Apply(bool restore);
};

class CTECommand_ChangeRegion : public CTECommand {
public:
    CTECommand_ChangeRegion(CTextEditBase* edit, const tagRECT& newRegion);
    void Execute() override;
    void UnExecute() override;
    tagRECT m_rtOld;
    tagRECT m_rtNew;
};
