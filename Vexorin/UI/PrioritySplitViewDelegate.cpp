/*
 * Records a minimum length per splitter pane and a pane index per priority. Setting a minimum also
 * makes that pane non-collapsible and applies the length as its minimum width or height, following
 * the splitter's orientation.
 */
#include "Vexorin/UI/PrioritySplitViewDelegate.h"

#include <QSplitter>
#include <QWidget>
#include <cmath>

void PrioritySplitViewDelegate::setMinimumLength(double length, int index)
{
    m_lengthsByViewIndex[index] = length;
    // The splitter itself keeps its dividers off a pane's minimum.
    if (QWidget* pane = m_splitter ? m_splitter->widget(index) : nullptr) {
        // Rounded up so a fractional minimum is never undercut: 100.2 becomes 101 points.
        const int points = static_cast<int>(std::ceil(length));
        m_splitter->setCollapsible(index, false);
        if (m_splitter->orientation() == Qt::Horizontal)
            pane->setMinimumWidth(points);
        else
            pane->setMinimumHeight(points);
    }
}

void PrioritySplitViewDelegate::setPriority(int priority, int index) { m_viewIndicesByPriority[priority] = index; }

double PrioritySplitViewDelegate::minimumLength(int index) const
{
    auto it = m_lengthsByViewIndex.find(index);
    return it == m_lengthsByViewIndex.end() ? 0 : it->second;
}

int PrioritySplitViewDelegate::viewIndexForPriority(int priority) const
{
    auto it = m_viewIndicesByPriority.find(priority);
    return it == m_viewIndicesByPriority.end() ? -1 : it->second;
}
