// Small helpers both windows use on address text and on the scripts they run in their pages.
#pragma once

#include <string>
#include <string_view>

namespace tavrel {

// Markers and option words are found byte for byte, case-sensitively, anywhere in the text.
[[nodiscard]] inline bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// A script that finds the page's root element the way the document's mode asks for (the html
// element in standards mode, the body otherwise) as `e`, then runs body.
[[nodiscard]] inline std::string WithRootElement(std::string_view body) {
  std::string script =
      "(function(){var d=document;"
      "var e=(String(d.compatMode).toLowerCase()=='css1compat')?d.documentElement:d.body;";
  script += body;
  script += "})()";
  return script;
}

// Hides the overflow of the login page's root element, so the page shows no scroll bars.
[[nodiscard]] inline const std::string& HideRootOverflowScript() {
  static const std::string script =
      WithRootElement("if(e==null)return;var s=e.style;if(s==null)return;s.overflow='hidden';");
  return script;
}

}  // namespace tavrel
