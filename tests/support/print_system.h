// A stand-in for the print system, put in place for the life of the object: the queues and
// the default queue the test names, queues that refuse jobs as CUPS refuses them after
// `cupsreject`, a scheduler that stopped, and the jobs that were taken, with the
// document's bytes read when it was handed over (the printer removes its file afterwards).
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Printers.h"

namespace qyrtest {

struct TTakenJob {
  std::string Queue, Title, Document;
  qyr::TJobOptions Options;
  // The value of the option Name; "<none>" when the job has no such option.
  std::string Option(const std::string& Name) const {
    for (const auto& [n, v] : Options)
      if (n == Name) return v;
    return "<none>";
  }
};

class TStandInPrintSystem {
 public:
  TStandInPrintSystem(std::vector<std::string> AQueues, std::string ADefault)
      : Queues(std::move(AQueues)), Default(std::move(ADefault)) {
    FOld = qyr::SetPrintSystem(qyr::TPrintSystem{
        [this] { return Unreachable ? std::vector<std::string>() : Queues; },
        [this] { return Unreachable ? std::string() : Default; },
        [this](const std::string& Queue, const std::string& File, const std::string& Title,
               const qyr::TJobOptions& Options) { return Take(Queue, File, Title, Options); },
        [this] { return !Unreachable; }});
  }
  ~TStandInPrintSystem() { qyr::SetPrintSystem(std::move(FOld)); }
  TStandInPrintSystem(const TStandInPrintSystem&) = delete;
  TStandInPrintSystem& operator=(const TStandInPrintSystem&) = delete;

  std::vector<std::string> Queues;
  std::string Default;
  std::set<std::string> Refusing;
  // The scheduler stopped: no queue is listed, no job taken, and the system does not answer.
  bool Unreachable = false;
  std::vector<TTakenJob> Jobs;

 private:
  std::string Take(const std::string& Queue, const std::string& File, const std::string& Title,
                   const qyr::TJobOptions& Options) {
    if (Unreachable || std::find(Queues.begin(), Queues.end(), Queue) == Queues.end())
      return "No such file or directory";
    if (Refusing.count(Queue)) return "Destination \"" + Queue + "\" is not accepting jobs.";
    std::ifstream in(File, std::ios::binary);
    if (!in) return "Unable to open print file";
    Jobs.push_back(TTakenJob{Queue, Title, std::string(std::istreambuf_iterator<char>(in), {}), Options});
    return std::string();
  }
  qyr::TPrintSystem FOld;
};

}  // namespace qyrtest
