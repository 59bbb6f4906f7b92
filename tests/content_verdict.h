// The judgement of a name as a word, for the content tests' tables and their failure messages.
#pragma once

#include <string>

#include "content/content_type.h"

namespace peruton::test {

inline std::string VerdictWord(NameJudgement judgement) {
  switch (judgement) {
    case NameJudgement::kAgrees:
      return "agrees";
    case NameJudgement::kDisguised:
      return "disguised";
    case NameJudgement::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace peruton::test
