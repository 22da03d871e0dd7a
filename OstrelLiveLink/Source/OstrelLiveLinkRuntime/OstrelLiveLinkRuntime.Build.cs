using UnrealBuildTool;

public class OstrelLiveLinkRuntime : ModuleRules
{
	public OstrelLiveLinkRuntime(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		PublicDependencyModuleNames.AddRange(
			new string[]
			{
				"Core",
				"CoreUObject",
				"Engine",
				"LiveLinkInterface",
				"LiveLink",
			});

		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"Projects",
				"Sockets",
				"Networking",
				"Slate",
				"SlateCore",
			});
	}
}
