#include "TestZorDoc.h"

#include <QSettings>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "ClassicNumber.h"
#include "HugePageMemory.h"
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

void CTestZorDoc::FreeBlock::operator()(void* block) const {
    zor::UnmapHugePageMemory(block, doubles * sizeof(double));
}

// Start-up touches none of the record's 128 MB, and filling a block (a load, a long run) takes one fault
// per 2 MB instead of one per 4 kB, which was most of the time of loading a full record into fresh memory.
CTestZorDoc::Block CTestZorDoc::AllocateBlock(std::size_t doubles) {
    return Block(static_cast<double*>(zor::MapHugePageMemory(doubles * sizeof(double))), FreeBlock{doubles});
}

CTestZorDoc::CTestZorDoc(IntervalProfile intervalProfile)
    : m_intervalProfile(intervalProfile),
      m_valueBlock(AllocateBlock(kBlockDoubles)),
      m_timeBlock(AllocateBlock(kBlockDoubles)) {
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

// False for a file too short to hold the settings or a count out of range.
bool ReadHeader(QIODevice& device, Header* header) {
    unsigned char bytes[CTestZorDoc::kHeaderBytes];
    const qint64 read = device.read(reinterpret_cast<char*>(bytes), CTestZorDoc::kHeaderBytes);
    if (read != CTestZorDoc::kHeaderBytes) return false;
    *header = DecodeHeader(bytes);
    return header->count >= 0 && header->count <= CTestZorDoc::kMaxPoints;
}

void TakeSettings(const Header& header, CTestZorDoc& doc) {
    doc.m_dInterval = header.interval;
    doc.m_dUpper = header.upper;
    doc.m_dLower = header.lower;
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) doc.m_dControlVolt[ch] = header.controlVolt[ch];
}

// A file tells its size, so one shorter than its count announces is refused before anything is read.
bool HoldsValues(const QIODevice& device, int count) {
    return device.isSequential() || device.bytesAvailable() >= qint64{8} * CTestZorDoc::kChannels * count;
}

// Values a file does not hold are a format fault; on a file whose size was checked, a read that fails is not.
zor::RecordFileStatus ValuesMissing(const QIODevice& device) {
    return device.isSequential() ? zor::RecordFileStatus::BadFormat : zor::RecordFileStatus::OpenFailed;
}

// A file seeks past the bytes; a pipe is read through buffer, since only its end tells whether they all
// arrived. Either way no memory the size of a record is touched.
bool PassOver(QIODevice& device, qint64 bytes, std::vector<char>& buffer) {
    if (!device.isSequential()) return device.seek(device.pos() + bytes);
    while (bytes > 0) {
        const qint64 got = device.read(buffer.data(), std::min(bytes, static_cast<qint64>(buffer.size())));
        if (got <= 0) return false;
        bytes -= got;
    }
    return true;
}

// Calls step(channel, offset, values) over every channel's count values in steps, after the size check;
// a stop asked for through progress cancels.
template <typename Step>
zor::RecordFileStatus ValuesInSteps(QIODevice& device, int count, const zor::StepProgress& progress, Step&& step) {
    if (!HoldsValues(device, count)) return zor::RecordFileStatus::BadFormat;
    bool cancelled = false;
    const zor::StepProgress watched = [&](std::int64_t done, std::int64_t total) {
        cancelled = progress && !progress(done, total);
        return !cancelled;
    };
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
        const bool done = InSteps(ch, count, watched, [&](int offset, int stepCount) {
            return step(ch, offset, stepCount);
        });
        if (cancelled) return zor::RecordFileStatus::Cancelled;
        if (!done) return ValuesMissing(device);
    }
    return zor::RecordFileStatus::Ok;
}

zor::RecordFileStatus PassOverValues(QIODevice& device, int count, const zor::StepProgress& progress) {
    std::vector<char> buffer(device.isSequential() ? std::size_t{1} << 16 : 0);
    return ValuesInSteps(device, count, progress, [&](int, int, int stepCount) {
        return PassOver(device, qint64{8} * stepCount, buffer);
    });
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
    Header header{};
    if (!ReadHeader(device, &header)) return zor::RecordFileStatus::BadFormat;
    // A record that is kept on failure takes nothing before every value is in; a scratch record, thrown
    // away on failure, takes its settings first, so that whoever follows the load knows its interval.
    const bool scratch = target != zor::LoadTarget::KeepOnFailure;
    if (scratch) TakeSettings(header, *this);
    const zor::RecordFileStatus values = LoadValues(device, header.count, progress, target);
    if (values != zor::RecordFileStatus::Ok) return values;
    if (!scratch) TakeSettings(header, *this);
    m_nCount = header.count;
    return zor::RecordFileStatus::Ok;
}

zor::RecordFileStatus CTestZorDoc::LoadSettings(QIODevice& device, const zor::StepProgress& progress) {
    Header header{};
    if (!ReadHeader(device, &header)) return zor::RecordFileStatus::BadFormat;
    const zor::RecordFileStatus values = PassOverValues(device, header.count, progress);
    if (values != zor::RecordFileStatus::Ok) return values;
    TakeSettings(header, *this);
    m_nCount = 0;
    return zor::RecordFileStatus::Ok;
}

zor::RecordFileStatus CTestZorDoc::LoadInto(QIODevice& device, zor::RecordFileSettings* settings,
                                            const zor::RecordDestination& into, std::size_t stride) {
    Header header{};
    if (!ReadHeader(device, &header)) return zor::RecordFileStatus::BadFormat;
    if (!HoldsValues(device, header.count)) return zor::RecordFileStatus::BadFormat;
    settings->interval = header.interval;
    settings->upper = header.upper;
    settings->lower = header.lower;
    std::copy(std::begin(header.controlVolt), std::end(header.controlVolt), settings->controlVolt);
    settings->count = header.count;
    double* const values = into(*settings);
    if (values == nullptr) return zor::RecordFileStatus::Cancelled;
    // Channels that lie one after another in the caller's memory, as in the file, come in one read.
    if (stride == static_cast<std::size_t>(header.count) && header.count > 0) {
        if (!HoldsValues(device, header.count)) return zor::RecordFileStatus::BadFormat;
        return zor::le::ReadDoubles(device, values, kChannels * header.count) ? zor::RecordFileStatus::Ok
                                                                               : ValuesMissing(device);
    }
    return ValuesInSteps(device, header.count, {}, [&](int ch, int offset, int stepCount) {
        return zor::le::ReadDoubles(device, values + stride * ch + offset, stepCount);
    });
}

// The values are gathered apart and taken only once all of them arrived, so that a load that fails part
// way (a disk error, a file cut short meanwhile, a pipe that ends early, Cancel) leaves the record as it
// was, and with it the graph drawn from it. The staging memory takes huge pages as the record does: in
// 4 kB pages, faulting it in cost more than reading the file. A scratch record needs no staging.
zor::RecordFileStatus CTestZorDoc::LoadValues(QIODevice& device, int count, const zor::StepProgress& progress,
                                              zor::LoadTarget target) {
    if (count == 0) return zor::RecordFileStatus::Ok;
    const bool staging = target == zor::LoadTarget::KeepOnFailure;
    const std::size_t perChannel = static_cast<std::size_t>(count);
    const Block staged = staging ? AllocateBlock(perChannel * kChannels) : Block(nullptr, FreeBlock{0});
    if (staging && !staged) return zor::RecordFileStatus::OpenFailed;
    const auto into = [&](int ch) { return staging ? staged.get() + perChannel * ch : m_dValue[ch]; };
    const zor::RecordFileStatus read = ValuesInSteps(device, count, progress, [&](int ch, int offset, int stepCount) {
        return zor::le::ReadDoubles(device, into(ch) + offset, stepCount);
    });
    if (read != zor::RecordFileStatus::Ok) return read;
    if (staging) {
        for (int ch = 0; ch < kChannels; ++ch) std::copy_n(into(ch), perChannel, m_dValue[ch]);
    }
    return zor::RecordFileStatus::Ok;
}
