// Keeps the panes of a splitter at their minimum lengths: a divider never
// moves closer to a pane's far edge than that pane's minimum. Priorities are
// kept for the callers that ask; they do not change the layout.
#pragma once

#include <map>

class QSplitter;

class PrioritySplitViewDelegate {
public:
    explicit PrioritySplitViewDelegate(QSplitter* splitter) : m_splitter(splitter) {}

    void setMinimumLength(double length, int index);
    void setPriority(int priority, int index);
    double minimumLength(int index) const;
    int viewIndexForPriority(int priority) const;

private:
    QSplitter* m_splitter;
    std::map<int, double> m_lengthsByViewIndex;
    std::map<int, int> m_viewIndicesByPriority;
};
