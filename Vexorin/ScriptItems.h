// Package folders of the Action group: class items whose names hold a package
// ("com.example.ui::Button") are moved into one folder per package part.
#pragma once

#include <string>

struct TREENAMES;

// The first direct child with that name and payload kind 9 (class) or 10 (folder).
TREENAMES* FindSameItem(TREENAMES* node, const std::string& name);
TREENAMES* FindFolder(TREENAMES* node, const std::string& name);

// Ordering of the Action group: folders first, then names byte by byte.
bool comparecondition(const TREENAMES* a, const TREENAMES* b);
// True when the node's name holds a '.' or a ':'.
bool deletecondition(const TREENAMES* node);

// Creates the folder chain for the item's name under `group` and a copy of the
// item in the last folder. The item itself stays where it is.
void AddFolderForSeperator(TREENAMES* group, TREENAMES* item);
// Moves every class item with a package into folders and sorts the group.
void SortAS3namespace2(TREENAMES* group);

// Package folders nest at most this deep; the rest of a longer name stays in
// the item's own name.
constexpr int kMaxPackageDepth = 32;
