// Who delivers: the bench's id, made once per installation and kept in the state folder beside the
// journal, the machine's host name and the operator's label for the bench.
#ifndef ZOR_RECORD_DELIVERY_BENCHIDENTITY_H
#define ZOR_RECORD_DELIVERY_BENCHIDENTITY_H

#include <filesystem>
#include <string>

namespace zor::delivery {

struct BenchIdentity {
    std::string id;  // a UUID
    std::string host;
    std::string label;
};

// The id kept in folder/bench-id, made (and kept, mode 0600) when missing; two programs making it at once
// end up with the same one. host is this machine's name. False with the reason when it can be neither
// read nor made.
bool LoadBenchIdentity(const std::filesystem::path& folder, const std::string& label, BenchIdentity* bench,
                       std::string* error);

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_BENCHIDENTITY_H
