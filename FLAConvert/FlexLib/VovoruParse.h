// The Flex rebuilding strategy: reads the decompiled constructor, members and
// generated functions of one class and rebuilds the MXML element tree, the
// script variables, the XMLList blocks and the inlined event handlers.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FLAConvert/FlexLib/FlexMethodCode.h"
#include "FLAConvert/FlexLib/FlexParseStrategy.h"

class AS3abcCodeSegment;
class AS3Class;
class AS3Trait;
class CSWFOperand;
class CSWFStatement;
class CSWFTag;

class CVovoruParse final : public CFlexParseStrategy {
public:
    struct MemberFunction {
        std::string m_szName;
        AS3Trait* m_pTrait = nullptr;  // not owned
        int m_nFlag = 20;
    };
    struct MemberVariable {
        std::string m_szName;
        std::string m_szType;
        std::string m_szDecl;  // ends in a blank: "public var ", "static const "
        std::string m_szValue;
        int m_nFlag = 1;
    };
    struct EmbededResource {
        EmbededResource(std::string cls, int charID) : m_szResClassName(std::move(cls)), m_nCharID(charID) {}
        std::string m_szResClassName;
        std::string m_szRefName;
        int m_nCharID;
    };

    // Decoding goes through `source` (not owned; a default one when null).
    explicit CVovoruParse(FlexMethodSource* source = nullptr);
    ~CVovoruParse();

    void ParseSymbolClass(CSWFParse* swf) override;
    bool ParseFlexClass(AS3Class* cls) override;
    std::string GetFlexScript() override;
    std::string GetFlexStyle() override;
    void ExportResAndClass(CSWFParse* swf, std::string folder) override;

    void ReleaseComponentRes();
    void ReleaseGlobalRes();

    // Component tree from the constructor's descriptor code.
    void BuildFlexObjectTree();
    void ParseConstruction(AS3Class* cls);
    void ParseConstructionStatmentList(const std::vector<CSWFStatement*>& statements, CFlexIObject* root);
    void ParseStatment(const CSWFOperand* op, CFlexIObject* parent);
    void ParseChildDescriptors(const CSWFOperand* op, CFlexIObject* parent);
    void ParseUIComponentDescriptor(const CSWFOperand* op, CFlexIObject* parent);
    void ParsePropertyFactory(uint32_t method, const std::string& name, CFlexIObject* element);
    void ParseStylesFactory(uint32_t method, const std::string& name, CFlexIObject* element);
    void ParseApplicationStyle(const std::string& text, CFlexIObject* element);

    // Member classification and generated functions.
    void ClassifyVarFun(AS3Class* cls);
    void CheckMemberVarFlag(MemberVariable& mv);
    void CheckMemberFuncFlag(MemberFunction& mf);
    void ParseMemberVarInFuntion(AS3Class* cls, MemberFunction& mf);
    void ParseXMLList(AS3Class* cls, MemberFunction& mf);
    void ParseValidators(AS3Class* cls, MemberFunction& mf, CFlexIObject* parent);
    std::string GetEventsFunc(const std::string& handler);
    std::string GetEventsFunction(std::list<MemberFunction>& list, const std::string& handler);

    // Bindings and style sheets.
    void ParseBindingSetup();
    void ParseBind2ndFunction(uint32_t method, const std::string& name, FlexElementStyle*& record);
    static CFlexIObject* AddBindingStylesByID(CFlexIObject* element, FlexElementStyle* record);
    void ParseStyle();

    // Embedded resources. File names come from the movie: each is made one
    // safe path component inside the folder; names written once are not
    // written again.
    bool ExportImage(EmbededResource& res, CSWFTag* tag, CSWFParse* swf, const std::string& folder);
    bool ExportBinaryData(EmbededResource& res, CSWFTag* tag, CSWFParse* swf, const std::string& folder);
    static AS3Class* FindClassByName(CSWFParse* swf, const std::string& name);
    void MergeEmbedClassId();

    // The namespace of MXML 2006 documents, bound to the prefix mx.
    static const char* const kMxmlNamespace;

    std::list<EmbededResource> m_listEmbedRes;
    std::list<CSWFTag*> m_listResTag;  // not owned
    std::list<MemberVariable> m_listMemberVar;
    std::list<MemberFunction> m_listMemberFunc;
    AS3Class* m_pCurClass = nullptr;
    AS3abcCodeSegment* m_pABCSegment = nullptr;

private:
    // Decodes a method of the current block with the current class.
    std::unique_ptr<FlexMethodCode> Decode(uint32_t method, const std::string& name);
    // A method index read from a function marker, when the block has it.
    bool MethodFromMarker(const std::string& text, uint32_t& method) const;
    // The name a factory method is decoded with.
    std::string FactoryName(uint32_t method);
    std::string TraitName(const AS3Trait& trait) const;
    // Shared by both handler inliners.
    std::string InlineHandler(const AS3Trait* trait, const std::string& name);
    // The first member function with that flag, or null.
    MemberFunction* FunctionWithFlag(int flag);
    // Writes the class that embeds an asset file; false when nothing was written.
    bool WriteEmbedClass(CSWFParse* swf, const std::string& className, const std::string& metadata,
                         const std::string& folder);
    // Component names of files written by this export, to skip collisions.
    std::set<std::string> m_writtenFiles;

    FlexMethodSource* m_pSource;
    std::unique_ptr<FlexMethodSource> m_ownSource;
    // Descriptor code may refer back to itself: the factories on the current
    // path, the nesting depth, and a budget of decodes per class.
    std::set<uint32_t> m_factoryPath;
    int m_depth = 0;
    size_t m_decodeBudget = 0;
};
