#include "controls/margin/QOLTMarginControl.h"

#include "controls/margin/PcieGen4PortMargin.h"

#include <filesystem>
#include <iostream>

std::string CQOLTMarginControl::s_marginResultPath;
std::list<std::string> CQOLTMarginControl::s_marginResults;

std::int32_t CQOLTMarginControl::qolt_lane_margining()
{
    std::cout << "CQOLTMarginControl::qolt_lane_margining : " << std::endl;
    return 0;
}

std::int32_t CQOLTMarginControl::qolt_link_training()
{
    std::cout << "CQOLTMarginControl::qolt_link_training : " << std::endl;
    return 0;
}

bool CQOLTMarginControl::SetMarginResultPath(const std::string& name)
{
    s_marginResultPath = "Margin_Results";
    std::filesystem::create_directory(s_marginResultPath);
    s_marginResultPath += "/" + name;
    std::filesystem::create_directory(s_marginResultPath);
    s_marginResults.clear();
    return true;
}

void CQOLTMarginControl::AddMarginResult(const std::string& fileName)
{
    s_marginResults.push_back(s_marginResultPath + "/" + fileName);
}

std::string CQOLTMarginControl::GetTimeString()
{
    return CPcieGen4PortMargin::GetTimeString();
}
