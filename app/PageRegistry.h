// The 42 tool pages of the program in their fixed order: number, class, name, tool id and constructor.
#pragma once

#include <functional>
#include <vector>

class HVXWidget;

struct PageEntry {
    int number; // position in the creation order plus one
    const char* className;
    const char* name;
    int toolId;
    // Builds the page (hidden, no parent). Empty for a page this build does not contain yet: such a
    // page is never supported, so the selection never keeps it.
    std::function<HVXWidget*()> create;
};

// The program's pages, in creation order.
const std::vector<PageEntry>& HalvexPages();
