// What a failed load may do to the record it fills.
#ifndef ZOR_RECORD_LOADTARGET_H
#define ZOR_RECORD_LOADTARGET_H

namespace zor {

// KeepOnFailure: the record is the operator's; a load that fails leaves it as it was, so the points go
// through memory of their own first. Scratch: the record was made for this load alone and may be left
// part-filled when it fails, so the points go straight into it. ScratchValues: Scratch without the time
// stamps, for a record file, which keeps none.
enum class LoadTarget { KeepOnFailure, Scratch, ScratchValues };

}  // namespace zor

#endif  // ZOR_RECORD_LOADTARGET_H
