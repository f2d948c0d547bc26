// Sets up the engine's disc master the way the program does: opened, Joliet active, the first
// enumerated recorder active. The recorders come from a chosen list of devices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/imapi/com/disc_master.h"
#include "platform/imapi/com/property_values.h"
#include "platform/imapi/com/recorder_list.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

struct EngineHarness {
    explicit EngineHarness(std::vector<std::shared_ptr<RecorderDevice>> devices) {
        master = CDiscMaster::Create([devices] { return devices; });
        EXPECT_EQ(S_OK, master->Open());
        EXPECT_EQ(S_OK, master->SetActiveDiscMasterFormat(IID_IJolietDiscMaster, reinterpret_cast<void**>(&joliet)));
        IEnumDiscRecorders* recorders = nullptr;
        EXPECT_EQ(S_OK, master->EnumDiscRecorders(&recorders));
        ULONG fetched = 0;
        EXPECT_EQ(S_OK, recorders->Next(1, &recorder, &fetched));
        recorders->Release();
        EXPECT_EQ(S_OK, master->SetActiveDiscRecorder(recorder));
    }
    ~EngineHarness() {
        if (joliet) joliet->Release();
        if (recorder) recorder->Release();
        if (master) master->Release();
    }

    // Stages a storage, replacing what has the same name, and releases the caller's reference to it.
    HRESULT Stage(IStorage* storage) {
        HRESULT hr = joliet->AddData(storage, 1);
        storage->Release();
        return hr;
    }

    HRESULT SetVolumeName(const std::u16string& name) {
        IPropertyStorage* bag = nullptr;
        HRESULT hr = joliet->GetJolietProperties(&bag);
        if (FAILED(hr)) return hr;
        WriteText(bag, u"VolumeName", name);
        hr = joliet->SetJolietProperties(bag);
        bag->Release();
        return hr;
    }

    // Writes the boot properties and the image bytes into the BootImage stream, as the program does.
    HRESULT SetBoot(uint8_t emulation, const std::string& image) {
        IPropertyStorage* bag = nullptr;
        HRESULT hr = joliet->GetJolietProperties(&bag);
        if (FAILED(hr)) return hr;
        PROPVARIANT stream;
        ReadNamedValue(bag, u"BootImage", &stream);
        EXPECT_EQ(VT_STREAM, stream.vt);
        if (stream.vt == VT_STREAM) {
            LARGE_INTEGER start;
            start.QuadPart = 0;
            stream.pStream->Seek(start, STREAM_SEEK_SET, nullptr);
            stream.pStream->Write(image.data(), static_cast<ULONG>(image.size()), nullptr);
        }
        PropVariantClear(&stream);
        WriteBool(bag, u"PlaceBootImageOnDisc", true);
        WriteByte(bag, u"BootImagePlatform", 0);
        WriteByte(bag, u"BootImageEmulationType", emulation);
        hr = joliet->SetJolietProperties(bag);
        bag->Release();
        return hr;
    }

    IDiscMaster* master = nullptr;
    IJolietDiscMaster* joliet = nullptr;
    IDiscRecorder* recorder = nullptr;
};

// An engine whose one recorder is an image recorder writing out.iso in a temporary folder, with a
// progress sink advised. The sink comes before the engine so that it outlives the engine, which
// releases it when it goes.
template <typename Sink>
struct ImageRecorderRun : ::testing::Test {
    TempDir dir;
    std::string target = dir.path() + "/out.iso";
    Sink sink;
    EngineHarness engine{{std::shared_ptr<RecorderDevice>(MakeImageRecorder(target))}};
    UINT_PTR cookie = 0;

    void SetUp() override { ASSERT_EQ(S_OK, engine.master->ProgressAdvise(&sink, &cookie)); }
};

// The image as an independent reader (pycdlib) lists it.
inline std::string ListImage(const std::string& path) {
    ChildResult result = RunProgram("/usr/bin/python3", {TESTS_SOURCE_DIR "/engine/list_iso.py", path});
    EXPECT_EQ(0, result.shellStatus) << result.errors;
    return result.output;
}
