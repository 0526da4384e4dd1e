#include "VAVIza/CSWFLib/kroText.h"

kroText::kroText()
{
    m_objType = kroTypeText;
    m_edit.m_pText = this;
}

kroText::~kroText()
{
    // The history's commands refer to the lines: they go first.
    m_edit.ClearCommands();
    Clear();
}

void kroText::Clear() { m_lines.clear(); }
