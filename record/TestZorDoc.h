// The measurement record: eight channels of averaged readings (microamperes) with their time stamps
// (seconds), and the settings that go with a measurement. One record lives for the whole process.
#ifndef ZOR_RECORD_TESTZORDOC_H
#define ZOR_RECORD_TESTZORDOC_H

#include <cstddef>
#include <memory>

class CTestZorDoc {
public:
    static constexpr int kChannels = 8;
    static constexpr int kMaxPoints = 1000000;

    // Reads the display interval from the profile ("para"/"interval").
    CTestZorDoc();
    // Writes the display interval back to the profile.
    ~CTestZorDoc();
    CTestZorDoc(const CTestZorDoc&) = delete;
    CTestZorDoc& operator=(const CTestZorDoc&) = delete;

    int m_nCount = 0;                    // points stored per channel, 0 to kMaxPoints
    double (*m_dValue)[kMaxPoints];      // [kChannels][kMaxPoints], channel-major, microamperes
    double (*m_dTime)[kMaxPoints];       // [kChannels][kMaxPoints], seconds
    double m_dInterval = 1.0;            // display interval, seconds
    double m_dControlVolt[kChannels];    // volts
    double m_dUpper = 1.0;               // graph limits in current mode
    double m_dLower = 0.0;
    double m_dReferenceCopy[kChannels];  // reference readings, modules limited to 50.0

private:
    struct FreeBlock {
        void operator()(void* block) const;
    };
    std::unique_ptr<double[], FreeBlock> m_valueBlock;
    std::unique_ptr<double[], FreeBlock> m_timeBlock;
};

#endif  // ZOR_RECORD_TESTZORDOC_H
