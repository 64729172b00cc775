// Where a form places its rows: each box after its own label on a row of its own, the rows
// top to bottom in the order given, the labels in one column as wide as the widest of them
// and the boxes in the next.
#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace ulvo::test {

// Checks rows of {label, box}, all children of one window, below the y `above`; the bottom
// of the last row.
inline int expectFormRows(const std::vector<std::pair<const QWidget*, const QWidget*>>& rows, int above) {
    // The labels' column is as wide as its widest label: the boxes take the rest.
    int widest = 0;
    for (const auto& row : rows) widest = std::max(widest, row.first->sizeHint().width());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const QRect label = rows[i].first->geometry(), box = rows[i].second->geometry();
        EXPECT_LT(label.right(), box.left());
        EXPECT_LE(label.width(), widest);
        EXPECT_GE(label.center().y(), box.top());
        EXPECT_LE(label.center().y(), box.bottom());
        EXPECT_GT(std::min(label.top(), box.top()), above);
        EXPECT_EQ(label.left(), rows[0].first->geometry().left());
        EXPECT_EQ(box.left(), rows[0].second->geometry().left());
        above = std::max(label.bottom(), box.bottom());
    }
    return above;
}

}  // namespace ulvo::test
