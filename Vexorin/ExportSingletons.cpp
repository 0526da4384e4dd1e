/*
 * Makes the Flex parse's process-wide instance and adds a Flex movie's application and component
 * nodes to its tree. AddFlexTreeNodes holds the conversion lock while it replaces the CParseFlex
 * instance with a fresh one and parses the movie with it. When the application class is named in
 * the tree, it then inserts the new nodes into the Action group.
 */
#include "Vexorin/ExportSingletons.h"

#include <memory>

#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "Vexorin/ExportSlot.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ResourceTree.h"

// The Flex parse is part of the tree; the writers' instances live apart
// (ExportWriters.cpp), so the reader's commands link no writer.
CParseFlex* CParseFlex::Instance() { return vex::app::MakeSlot<CParseFlex>(); }
void CParseFlex::ReleaseInstance() { vex::app::ReleaseSlot<CParseFlex>(); }

int AddFlexTreeNodes(CCocoaSWFParser& movie, bool* flexParsed)
{
    if (flexParsed)
        *flexParsed = false;
    TREENAMES* group = movie.m_pGroups[kGroupAction];
    if (!group || !movie.IsFlex(true))
        return 0;
    kroConversionGuard hold;
    // Releasing first means every call parses with a newly made instance.
    CParseFlex::ReleaseInstance();
    CParseFlex* flex = CParseFlex::Instance();
    if (!flex->ParseFlexSWF(&movie))
        return 0;
    if (flexParsed)
        *flexParsed = true;
    // Here flexParsed is already true, though no node is added.
    if (!flex->m_pAppClass || !FindItemByName_Recruit(movie.m_pRoot.get(), flex->m_szAppClassName))
        return 0;
    size_t at = 0;
    int added = 0;
    // Skipping the leading folders puts the new nodes after the package folders. at++ keeps them
    // in the order inserted, with the application first.
    while (at < group->children.size() && group->children[at]->Kind() == kItemFolder)
        ++at;
    auto insert = [&](const std::string& name, int kind, AS3Class* cls, int type) {
        treeITEMDATA payload{kind, cls};
        auto node = std::make_unique<TREENAMES>(("*" + name).c_str(), group, &payload);
        node->nodeType = type;
        group->children.insert(group->children.begin() + static_cast<std::ptrdiff_t>(at++), std::move(node));
        ++added;
    };
    insert(flex->m_szAppClassName, kItemFlexApp, flex->m_pAppClass, 20);
    for (const auto& [cls, name] : flex->m_mapComponent)
        insert(name, kItemFlexComponent, cls, 21);
    return added;
}
