// The variable parts of frame and instance records: display filters, the
// ActionScript of a frame, button or clip as source text (a script too long
// for a record goes to a side file that the record includes), and component
// parameters recovered from a component's initialisation actions.
#pragma once

#include <memory>
#include <vector>

class CFLAPageStorage;
class CSWFFilter;
class kroAction;
class oFLABinStream;
struct ComponentParam;

// The filter count, then each filter; a filter the authoring tool cannot
// edit (convolution, unknown kinds) keeps only its kind byte.
void FLAWriteFilters(CFLAPageStorage& storage, const std::vector<std::unique_ptr<CSWFFilter>>& filters);
// One action field: the action's text followed by the extra action's. 0, or
// -1 when the side file of a long script could not be made (the field then
// holds an empty text and a message goes to the console).
int FLAWriteAction(const kroAction* action, oFLABinStream& os, const kroAction* extra);
// One parameter per value that the initialise and construct blocks assign.
std::vector<std::unique_ptr<ComponentParam>> FLAComponentParams(const kroAction* action);
