// The web addresses a movie's scripts hold: listed, or replaced in a new copy
// of the movie. An address is a whole script string that begins with
// "http://" or "https://" (in that case); texts are not examined.
#pragma once

#include <map>
#include <string>
#include <vector>

class CSWFParse;

class URLReplacer {
public:
    enum Result { kWritten = 0, kNothingMatched = 1, kNotWritten = 2 };

    // The addresses in the order the scripts offer them, once per string.
    static void GetURLList(CSWFParse* movie, std::vector<std::string>& list);
    // Writes the movie (read again from its path) to `output` with every
    // script string that equals a key replaced by its value; nothing is
    // written when no string matches. `refused` (when given) counts the
    // replacements left out because their script would no longer fit.
    static Result ReplaceURLMap(CSWFParse* movie, std::map<std::string, std::string>& map, const char* output,
                                size_t* refused = nullptr);

    static char* CheckURLCallBack(void** context, int index, char* text);
    static char* ReplaceURLCallBack(void** context, int index, char* text);
};
