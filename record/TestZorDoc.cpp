#include "TestZorDoc.h"

#include <QSettings>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "ClassicNumber.h"
#include "LittleEndian.h"
#include "Profile.h"
#include "RecordFile.h"

namespace {

constexpr char kIntervalKey[] = "para/interval";
constexpr char kDefaultInterval[] = " 1.0";
constexpr double kDefaultControlVolt = 0.5;
constexpr std::size_t kBlockDoubles = std::size_t{CTestZorDoc::kChannels} * CTestZorDoc::kMaxPoints;

double (*Rows(double* block))[CTestZorDoc::kMaxPoints] {
    return reinterpret_cast<double (*)[CTestZorDoc::kMaxPoints]>(block);
}

// The settings part of the file, in file order.
struct Header {
    double interval;
    double upper;
    double lower;
    double controlVolt[CTestZorDoc::kChannels];
    std::int32_t count;
};

void EncodeHeader(const Header& header, unsigned char* out) {
    zor::le::PutDouble(out, header.interval);
    zor::le::PutDouble(out + 8, header.upper);
    zor::le::PutDouble(out + 16, header.lower);
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) zor::le::PutDouble(out + 24 + 8 * ch, header.controlVolt[ch]);
    zor::le::PutInt32(out + 88, header.count);
}

Header DecodeHeader(const unsigned char* in) {
    Header header{};
    header.interval = zor::le::GetDouble(in);
    header.upper = zor::le::GetDouble(in + 8);
    header.lower = zor::le::GetDouble(in + 16);
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) header.controlVolt[ch] = zor::le::GetDouble(in + 24 + 8 * ch);
    header.count = zor::le::GetInt32(in + 88);
    return header;
}

}  // namespace

#if defined(__linux__)
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

std::size_t MappedBytes(std::size_t doubles) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (doubles * sizeof(double) + page - 1) / page * page;
}

// Fresh anonymous pages read as zero, so start-up touches none of the record's 128 MB. A block starts on
// a huge page and asks for huge pages: filling it (a load, a long run) then takes one fault per 2 MB
// instead of one per 4 kB, which was most of the time of loading a full record into fresh memory.
void* MapBlock(std::size_t doubles) {
    const std::size_t bytes = MappedBytes(doubles);
    const std::size_t mapped = bytes + kHugePage;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = start + bytes;
    if (start > first) munmap(base, start - first);
    if (first + mapped > end) munmap(reinterpret_cast<void*>(end), first + mapped - end);
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);  // a hint; refused, it changes nothing
    return reinterpret_cast<void*>(start);
}

}  // namespace

void CTestZorDoc::FreeBlock::operator()(void* block) const { munmap(block, MappedBytes(doubles)); }

CTestZorDoc::Block CTestZorDoc::AllocateBlock(std::size_t doubles) {
    return Block(static_cast<double*>(MapBlock(doubles)), FreeBlock{doubles});
}
#else
void CTestZorDoc::FreeBlock::operator()(void* block) const { std::free(block); }

// calloc leaves the zeroing to the system's fresh pages, so start-up touches none of the 128 MB.
CTestZorDoc::Block CTestZorDoc::AllocateBlock(std::size_t doubles) {
    return Block(static_cast<double*>(std::calloc(doubles, sizeof(double))), FreeBlock{doubles});
}
#endif

CTestZorDoc::CTestZorDoc(IntervalProfile intervalProfile)
    : m_intervalProfile(intervalProfile), m_valueBlock(AllocateBlock(kBlockDoubles)), m_timeBlock(AllocateBlock(kBlockDoubles)) {
    m_dValue = Rows(m_valueBlock.get());
    m_dTime = Rows(m_timeBlock.get());
    for (int ch = 0; ch < kChannels; ++ch) {
        m_dControlVolt[ch] = kDefaultControlVolt;
        m_dReferenceCopy[ch] = 0.0;
    }
    if (m_intervalProfile == IntervalProfile::Untouched) return;
    const QSettings profile(zor::kProfileOrganization, zor::kProfileApplication);
    const QString interval = profile.value(kIntervalKey, QString::fromLatin1(kDefaultInterval)).toString();
    m_dInterval = zor::ParseClassicDouble(interval.toStdString());
}

CTestZorDoc::~CTestZorDoc() {
    if (m_intervalProfile == IntervalProfile::Untouched) return;
    QSettings profile(zor::kProfileOrganization, zor::kProfileApplication);
    zor::WriteProfileValue(profile, QString::fromLatin1(kIntervalKey),
                           QString::fromStdString(zor::FormatFixed(m_dInterval, 1, 4)));
}

namespace {

// Values per step of a store or a load: 4 MB, so that a full record tells its progress 16 times.
constexpr int kStepValues = 1 << 19;

// Calls step(offset, values) over count values in steps of kStepValues, asking progress between two steps.
template <typename Step>
bool InSteps(int channel, int count, const zor::StepProgress& progress, Step&& step) {
    const std::int64_t total = std::int64_t{CTestZorDoc::kChannels} * count;
    for (int offset = 0; offset < count; offset += kStepValues) {
        if (!step(offset, std::min(kStepValues, count - offset))) return false;
        if (progress && !progress(std::int64_t{channel} * count + offset + std::min(kStepValues, count - offset), total)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CTestZorDoc::Store(QIODevice& device, const zor::StepProgress& progress) const {
    Header header{m_dInterval, m_dUpper, m_dLower, {}, m_nCount};
    for (int ch = 0; ch < kChannels; ++ch) header.controlVolt[ch] = m_dControlVolt[ch];
    unsigned char bytes[kHeaderBytes];
    EncodeHeader(header, bytes);
    if (device.write(reinterpret_cast<const char*>(bytes), kHeaderBytes) != kHeaderBytes) return false;
    for (int ch = 0; ch < kChannels; ++ch) {
        const double* values = m_dValue[ch];
        const bool stored = InSteps(ch, m_nCount, progress, [&](int offset, int count) {
            return zor::le::WriteDoubles(device, values + offset, count);
        });
        if (!stored) return false;
    }
    return true;
}

zor::RecordFileStatus CTestZorDoc::Load(QIODevice& device, const zor::StepProgress& progress, zor::LoadTarget target) {
    unsigned char bytes[kHeaderBytes];
    if (device.read(reinterpret_cast<char*>(bytes), kHeaderBytes) != kHeaderBytes) return zor::RecordFileStatus::BadFormat;
    const Header header = DecodeHeader(bytes);
    if (header.count < 0 || header.count > kMaxPoints) return zor::RecordFileStatus::BadFormat;

    const zor::RecordFileStatus values = LoadValues(device, header.count, progress, target);
    if (values != zor::RecordFileStatus::Ok) return values;
    m_dInterval = header.interval;
    m_dUpper = header.upper;
    m_dLower = header.lower;
    for (int ch = 0; ch < kChannels; ++ch) m_dControlVolt[ch] = header.controlVolt[ch];
    m_nCount = header.count;
    return zor::RecordFileStatus::Ok;
}

// The values are gathered apart and taken only once all of them arrived, so that a load that fails part
// way (a disk error, a file cut short meanwhile, a pipe that ends early, Cancel) leaves the record as it
// was, and with it the graph drawn from it. A file tells its size: one shorter than its count announces
// is refused before anything is read; a pipe tells its length only by ending. The staging memory takes
// huge pages as the record does: in 4 kB pages, faulting it in cost more than reading the file. A scratch
// record needs no staging.
zor::RecordFileStatus CTestZorDoc::LoadValues(QIODevice& device, int count, const zor::StepProgress& progress,
                                              zor::LoadTarget target) {
    const bool sized = !device.isSequential();
    if (sized && device.bytesAvailable() < qint64{8} * kChannels * count) return zor::RecordFileStatus::BadFormat;
    if (count == 0) return zor::RecordFileStatus::Ok;
    const bool staging = target == zor::LoadTarget::KeepOnFailure;
    const std::size_t perChannel = static_cast<std::size_t>(count);
    const Block staged = staging ? AllocateBlock(perChannel * kChannels) : Block(nullptr, FreeBlock{0});
    if (staging && !staged) return zor::RecordFileStatus::OpenFailed;
    const auto into = [&](int ch) { return staging ? staged.get() + perChannel * ch : m_dValue[ch]; };
    bool cancelled = false;
    const zor::StepProgress watched = [&](std::int64_t done, std::int64_t total) {
        cancelled = progress && !progress(done, total);
        return !cancelled;
    };
    for (int ch = 0; ch < kChannels; ++ch) {
        double* const values = into(ch);
        const bool read = InSteps(ch, count, watched, [&](int offset, int stepCount) {
            return zor::le::ReadDoubles(device, values + offset, stepCount);
        });
        if (cancelled) return zor::RecordFileStatus::Cancelled;
        if (!read) return sized ? zor::RecordFileStatus::OpenFailed : zor::RecordFileStatus::BadFormat;
    }
    if (staging) {
        for (int ch = 0; ch < kChannels; ++ch) std::copy_n(into(ch), perChannel, m_dValue[ch]);
    }
    return zor::RecordFileStatus::Ok;
}
