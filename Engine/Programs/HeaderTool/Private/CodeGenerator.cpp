#include "CodeGenerator.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace OstrelHeaderTool
{
	namespace
	{
		struct FGenerateFailure
		{
			FHeaderError Error;
		};

		[[noreturn]] void Fail(const std::string& Path, int Line, const std::string& Message)
		{
			FGenerateFailure Failure;
			Failure.Error.Location.Path = Path;
			Failure.Error.Location.Line = Line;
			Failure.Error.Message = Message;
			throw Failure;
		}

		/** A C++ string literal holding Text exactly; octal escapes never swallow the characters after them. */
		std::string CString(const std::string& Text)
		{
			static const char Digits[] = "01234567";
			std::string Result = "\"";
			for (char Character : Text)
			{
				const unsigned char C = static_cast<unsigned char>(Character);
				switch (C)
				{
				case '"':
					Result += "\\\"";
					break;
				case '\\':
					Result += "\\\\";
					break;
				case '\n':
					Result += "\\n";
					break;
				case '\t':
					Result += "\\t";
					break;
				case '\r':
					Result += "\\r";
					break;
				case '?':
					// Keeps "??" sequences away from any compiler still reading trigraphs.
					Result += "\\?";
					break;
				default:
					if (C < 0x20 || C >= 0x7F)
					{
						Result += '\\';
						Result += Digits[(C >> 6) & 7];
						Result += Digits[(C >> 3) & 7];
						Result += Digits[C & 7];
					}
					else
					{
						Result += Character;
					}
					break;
				}
			}
			return Result + "\"";
		}

		std::string Sanitize(const std::string& Text)
		{
			std::string Result;
			for (char C : Text)
			{
				Result += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
			}
			return Result;
		}

		std::string ToUpper(std::string Text)
		{
			for (char& C : Text)
			{
				C = char(std::toupper(static_cast<unsigned char>(C)));
			}
			return Text;
		}

		std::string Join(const std::vector<std::string>& Parts, const std::string& Separator)
		{
			std::string Result;
			for (size_t Index = 0; Index < Parts.size(); ++Index)
			{
				Result += (Index > 0 ? Separator : std::string()) + Parts[Index];
			}
			return Result;
		}

		std::string FlagsExpression(const char* EnumType, const std::vector<std::string>& Flags, const char* None)
		{
			return std::string(EnumType) + "(" + (Flags.empty() ? std::string(None) : Join(Flags, " | ")) + ")";
		}

		const char* GenFlagsName(ETypeKind Kind)
		{
			switch (Kind)
			{
			case ETypeKind::Byte:
			case ETypeKind::EnumAsByte:
				return "Byte";
			case ETypeKind::Int8:
				return "Int8";
			case ETypeKind::Int16:
				return "Int16";
			case ETypeKind::UInt16:
				return "UInt16";
			case ETypeKind::Int:
				return "Int";
			case ETypeKind::UInt32:
				return "UInt32";
			case ETypeKind::Int64:
				return "Int64";
			case ETypeKind::UInt64:
				return "UInt64";
			case ETypeKind::Float:
				return "Float";
			case ETypeKind::Double:
				return "Double";
			case ETypeKind::Bool:
				return "Bool";
			case ETypeKind::Name:
				return "Name";
			case ETypeKind::Str:
				return "Str";
			case ETypeKind::Text:
				return "Text";
			case ETypeKind::Object:
				return "Object";
			case ETypeKind::Class:
				return "Class";
			case ETypeKind::Struct:
				return "Struct";
			case ETypeKind::Array:
				return "Array";
			case ETypeKind::Map:
				return "Map";
			case ETypeKind::Enum:
			case ETypeKind::Named:
				return "Enum";
			}
			return "Int";
		}

		ETypeKind KindOfInteger(const std::string& Spelling)
		{
			static const std::pair<const char*, ETypeKind> Integers[] = {{"uint8", ETypeKind::Byte}, {"int8", ETypeKind::Int8},
				{"int16", ETypeKind::Int16}, {"uint16", ETypeKind::UInt16}, {"int32", ETypeKind::Int}, {"uint32", ETypeKind::UInt32},
				{"int64", ETypeKind::Int64}, {"uint64", ETypeKind::UInt64}};
			for (const auto& Entry : Integers)
			{
				if (Spelling == Entry.first)
				{
					return Entry.second;
				}
			}
			return ETypeKind::Int;
		}

		const char* AccessFlag(EAccess Access)
		{
			switch (Access)
			{
			case EAccess::Public:
				return "CPF_NativeAccessSpecifierPublic";
			case EAccess::Protected:
				return "CPF_NativeAccessSpecifierProtected";
			case EAccess::Private:
				return "CPF_NativeAccessSpecifierPrivate";
			}
			return "CPF_NativeAccessSpecifierPublic";
		}

		const char* AccessKeyword(EAccess Access)
		{
			switch (Access)
			{
			case EAccess::Public:
				return "public:";
			case EAccess::Protected:
				return "protected:";
			case EAccess::Private:
				return "private:";
			}
			return "public:";
		}

		/** Per header: where it lives in the module and what its generated header is called. */
		struct FHeaderInfo
		{
			std::string AbsolutePath;
			/** "Private/MorvaneNetwork.h". */
			std::string ModuleRelativePath;
			/** "MorvaneNetwork.h": relative to Public/, Private/ or Classes/. */
			std::string IncludePath;
			std::string Stem;
			std::string FileId;
		};

		class FGenerator
		{
		public:
			FGenerator(const std::vector<FHeaderModel>& InHeaders, const FModuleOptions& InOptions) : Headers(InHeaders), Options(InOptions)
			{
			}

			std::vector<FGeneratedFile> Run()
			{
				if (Options.ModuleName.empty() || Sanitize(Options.ModuleName) != Options.ModuleName)
				{
					Fail(Options.ModuleDir, 0, "invalid module name '" + Options.ModuleName + "'");
				}
				Package = "/Script/" + Options.ModuleName;
				DescribeHeaders();
				CollectTypes();
				for (FHeaderModel& Header : Headers)
				{
					ResolveHeader(Header);
				}
				std::vector<FGeneratedFile> Files;
				for (size_t Index = 0; Index < Headers.size(); ++Index)
				{
					Files.push_back({Infos[Index].Stem + ".generated.h", GenerateHeader(Headers[Index], Infos[Index])});
				}
				Files.push_back({Options.ModuleName + ".gen.cpp", GenerateSource()});
				return Files;
			}

		private:
			// Module-wide checks ---------------------------------------------------------------------------------

			void DescribeHeaders()
			{
				namespace fs = std::filesystem;
				std::error_code Error;
				fs::path ModuleDir = fs::path(Options.ModuleDir);
				if (!ModuleDir.is_absolute())
				{
					ModuleDir = fs::current_path(Error) / ModuleDir;
				}
				ModuleDir = ModuleDir.lexically_normal();
				std::set<std::string> Stems;
				for (const FHeaderModel& Header : Headers)
				{
					FHeaderInfo Info;
					fs::path HeaderPath = fs::path(Header.Path);
					if (!HeaderPath.is_absolute())
					{
						HeaderPath = fs::current_path(Error) / HeaderPath;
					}
					HeaderPath = HeaderPath.lexically_normal();
					Info.AbsolutePath = HeaderPath.generic_string();
					const fs::path Relative = HeaderPath.lexically_relative(ModuleDir);
					const std::string RelativeText = Relative.generic_string();
					if (RelativeText.empty() || RelativeText == "." || RelativeText.rfind("..", 0) == 0 || Relative.is_absolute())
					{
						Fail(Header.Path, 1, "the header is not inside the module folder " + ModuleDir.generic_string());
					}
					Info.ModuleRelativePath = RelativeText;
					Info.IncludePath = RelativeText;
					for (const char* Root : {"Public/", "Private/", "Classes/"})
					{
						if (RelativeText.rfind(Root, 0) == 0)
						{
							Info.IncludePath = RelativeText.substr(std::string(Root).size());
							break;
						}
					}
					Info.Stem = HeaderPath.stem().string();
					Info.FileId = "FID_" + Sanitize(Options.ModuleName + "_" + RelativeText);
					if (!Stems.insert(Info.Stem).second)
					{
						Fail(Header.Path, 1, "another header of module " + Options.ModuleName + " is also named " + Info.Stem + ": generated headers would collide");
					}
					Infos.push_back(std::move(Info));
				}
			}

			void CollectTypes()
			{
				std::map<std::string, FSourceLocation> Seen;
				auto Register = [&Seen](const std::string& Name, const std::string& Path, int Line)
				{
					const auto Found = Seen.find(Name);
					if (Found != Seen.end())
					{
						Fail(Path, Line, "reflected type " + Name + " is already declared at " + Found->second.Path + ":" + std::to_string(Found->second.Line));
					}
					Seen[Name] = FSourceLocation{Path, Line};
				};
				for (const FHeaderModel& Header : Headers)
				{
					for (const FEnumModel& Enum : Header.Enums)
					{
						Register(Enum.Name, Header.Path, Enum.Line);
						Enums[Enum.Name] = &Enum;
					}
					for (const FStructModel& Struct : Header.Structs)
					{
						Register(Struct.Name, Header.Path, Struct.Line);
					}
					for (const FClassModel& Class : Header.Classes)
					{
						Register(Class.Name, Header.Path, Class.Line);
					}
				}
			}

			void ResolveType(FTypeRef& Type, const std::string& Path)
			{
				for (FTypeRef& Argument : Type.Args)
				{
					ResolveType(Argument, Path);
				}
				if (Type.Kind != ETypeKind::Named && Type.Kind != ETypeKind::EnumAsByte)
				{
					return;
				}
				const auto Found = Enums.find(Type.TypeName);
				if (Found == Enums.end())
				{
					if (Type.Kind == ETypeKind::EnumAsByte)
					{
						Fail(Path, Type.Line, "'" + Type.TypeName + "' in TEnumAsByte is not a reflected enumeration (UENUM) of module " + Options.ModuleName);
					}
					Fail(Path, Type.Line, "unsupported type '" + Type.TypeName + "': reflected members use sized integers, float, double, bool, FName, FString, FText, "
						"U...* object pointers, TSubclassOf, F... structures, TArray, TMap, TEnumAsByte and the module's UENUMs");
				}
				if (Type.Kind == ETypeKind::EnumAsByte && Found->second->bEnumClass)
				{
					Fail(Path, Type.Line, "TEnumAsByte<" + Type.TypeName + ">: " + Type.TypeName + " is an enumeration class; use it directly");
				}
				if (Type.Kind == ETypeKind::Named)
				{
					if (!Found->second->bEnumClass)
					{
						Fail(Path, Type.Line, "plain enumeration " + Type.TypeName + " must be held as TEnumAsByte<" + Type.TypeName + ">");
					}
					Type.Kind = ETypeKind::Enum;
				}
			}

			void ResolveHeader(FHeaderModel& Header)
			{
				std::set<int> BodyLines;
				auto CheckBodyLine = [&Header, &BodyLines](int Line)
				{
					if (!BodyLines.insert(Line).second)
					{
						Fail(Header.Path, Line, "two GENERATED_BODY() on one line");
					}
				};
				for (FStructModel& Struct : Header.Structs)
				{
					CheckBodyLine(Struct.BodyLine);
					for (FPropertyModel& Property : Struct.Properties)
					{
						ResolveType(Property.Type, Header.Path);
					}
				}
				for (FClassModel& Class : Header.Classes)
				{
					CheckBodyLine(Class.BodyLine);
					for (FPropertyModel& Property : Class.Properties)
					{
						ResolveType(Property.Type, Header.Path);
					}
					for (FFunctionModel& Function : Class.Functions)
					{
						if (Function.bHasReturn)
						{
							ResolveType(Function.ReturnType, Header.Path);
						}
						for (FParameterModel& Parameter : Function.Parameters)
						{
							ResolveType(Parameter.Type, Header.Path);
						}
					}
				}
			}

			// Generated header ----------------------------------------------------------------------------------

			static std::string ParameterList(const FFunctionModel& Function)
			{
				std::vector<std::string> Parts;
				for (const FParameterModel& Parameter : Function.Parameters)
				{
					Parts.push_back(Parameter.Type.DeclarationSpelling() + " " + Parameter.Name);
				}
				return Join(Parts, ", ");
			}

			static std::string ReturnSpelling(const FFunctionModel& Function)
			{
				return Function.bHasReturn ? Function.ReturnType.DeclarationSpelling() : std::string("void");
			}

			static std::string EmitMacro(const std::string& Name, const std::vector<std::string>& Lines)
			{
				std::string Result = "#define " + Name;
				for (const std::string& Line : Lines)
				{
					Result += " \\\n\t" + Line;
				}
				return Result + "\n\n";
			}

			std::string GenerateHeader(const FHeaderModel& Header, const FHeaderInfo& Info)
			{
				std::string Out = "// Generated by the header tool from " + Info.ModuleRelativePath + " of module " + Options.ModuleName + ". Do not edit.\n";
				if (!Header.HasReflectedTypes())
				{
					return Out + "// The header declares no reflected types.\n";
				}
				const std::string Guard = ToUpper(Options.ModuleName) + "_" + Sanitize(Info.Stem) + "_generated_h";
				Out += "#ifdef " + Guard + "\n";
				Out += "#error \"" + Info.Stem + ".generated.h is included twice: " + Info.Stem + ".h needs '#pragma once'\"\n";
				Out += "#endif\n";
				Out += "#define " + Guard + "\n\n";
				Out += "#include \"UObject/ObjectMacros.h\"\n\n";

				if (!Header.Enums.empty())
				{
					Out += "class UEnum;\n\n/** The reflected enumeration of an enumeration type, defined by the registration source. */\n";
					Out += "template <typename T>\nUEnum* StaticEnum();\n\n";
					for (const FEnumModel& Enum : Header.Enums)
					{
						// Only enumerations with a fixed underlying type can be declared ahead of their definition.
						if (Enum.bEnumClass || !Enum.UnderlyingType.empty())
						{
							Out += std::string(Enum.bEnumClass ? "enum class " : "enum ") + Enum.Name +
								(Enum.UnderlyingType.empty() ? std::string() : " : " + Enum.UnderlyingType) + ";\n";
							Out += "template <>\nUEnum* StaticEnum<" + Enum.Name + ">();\n\n";
						}
					}
				}

				Out += "#undef CURRENT_FILE_ID\n#define CURRENT_FILE_ID " + Info.FileId + "\n\n";

				for (const FStructModel& Struct : Header.Structs)
				{
					std::vector<std::string> Lines;
					Lines.push_back("friend struct Z_Construct_UScriptStruct_" + Struct.Name + "_Statics;");
					Lines.push_back(Struct.SuperName.empty() ? "DECLARE_STANDIN_STRUCT(" + Struct.Name + ")"
															 : "DECLARE_STANDIN_DERIVED_STRUCT(" + Struct.Name + ", " + Struct.SuperName + ")");
					Lines.push_back(AccessKeyword(Struct.BodyAccess));
					Out += EmitMacro(Info.FileId + "_" + std::to_string(Struct.BodyLine) + "_GENERATED_BODY", Lines);
				}

				for (const FClassModel& Class : Header.Classes)
				{
					std::vector<std::string> Lines;
					Lines.push_back("DECLARE_STANDIN_CLASS(" + Class.Name + ", " + Class.SuperName + ")");
					Lines.push_back("friend struct Z_Construct_UClass_" + Class.Name + "_Statics;");
					if (Class.BodyMacro == EBodyMacro::GeneratedClassBody)
					{
						Lines.push_back(Class.Name + "(const FObjectInitializer& ObjectInitializer);");
					}
					for (const FFunctionModel& Function : Class.Functions)
					{
						Lines.push_back("static void exec" + Function.Name + "(UObject* Context, void* Parms);");
					}
					// The native defaults of events get their virtual slots in reverse order of declaration.
					for (auto It = Class.Functions.rbegin(); It != Class.Functions.rend(); ++It)
					{
						const FFunctionModel& Function = *It;
						const bool bDeclared = std::find(Class.DeclaredImplementations.begin(), Class.DeclaredImplementations.end(), Function.Name) !=
							Class.DeclaredImplementations.end();
						if (Function.Kind == EFunctionKind::NativeEvent && !bDeclared)
						{
							Lines.push_back("virtual " + ReturnSpelling(Function) + " " + Function.Name + "_Implementation(" + ParameterList(Function) + ")" +
								(Function.bConst ? " const" : "") + ";");
						}
					}
					Lines.push_back(Class.BodyMacro == EBodyMacro::GeneratedClassBody ? "public:" : "private:");
					Out += EmitMacro(Info.FileId + "_" + std::to_string(Class.BodyLine) + "_GENERATED_BODY", Lines);
				}
				return Out;
			}

			// Registration source -------------------------------------------------------------------------------

			static void AddLine(std::string& Out, int Indent, const std::string& Line)
			{
				Out += std::string(size_t(Indent), '\t') + Line + "\n";
			}

			/** Emits "static const UECodeGen_Private::FMetaDataPairParam <Var>[]" and returns "<Var>, N" or "nullptr, 0". */
			static std::string EmitMetaData(std::string& Out, int Indent, const std::string& Var, const FMetaData& MetaData)
			{
				if (MetaData.empty())
				{
					return "nullptr, 0";
				}
				AddLine(Out, Indent, "static const UECodeGen_Private::FMetaDataPairParam " + Var + "[] = {");
				for (const auto& Pair : MetaData)
				{
					AddLine(Out, Indent + 1, "{" + CString(Pair.first) + ", " + CString(Pair.second) + "},");
				}
				AddLine(Out, Indent, "};");
				return Var + ", " + std::to_string(MetaData.size());
			}

			/** Emits the property table of one property (inner tables first) as a static local named Var. */
			void EmitProperty(std::string& Out, int Indent, const std::string& Var, const std::string& RegisteredName, const FTypeRef& Type,
				const std::string& Flags, const std::string& Offset, const FMetaData& MetaData)
			{
				std::string Inner = "nullptr";
				std::string ValueProp = "nullptr";
				std::string ClassFunc = "nullptr";
				std::string StructFunc = "nullptr";
				std::string EnumFunc = "nullptr";
				const std::string NoFlags = "EPropertyFlags(CPF_None)";
				switch (Type.Kind)
				{
				case ETypeKind::Array:
					EmitProperty(Out, Indent, Var + "_Inner", RegisteredName, Type.Args[0], NoFlags, "0", FMetaData());
					Inner = "&" + Var + "_Inner";
					break;
				case ETypeKind::Map:
					EmitProperty(Out, Indent, Var + "_Key", RegisteredName + "_Key", Type.Args[0], NoFlags, "0", FMetaData());
					EmitProperty(Out, Indent, Var + "_Value", RegisteredName, Type.Args[1], NoFlags, "0", FMetaData());
					Inner = "&" + Var + "_Key";
					ValueProp = "&" + Var + "_Value";
					break;
				case ETypeKind::Enum:
				{
					FTypeRef Underlying;
					const FEnumModel& Enum = *Enums.at(Type.TypeName);
					Underlying.ValueSpelling = Enum.UnderlyingType.empty() ? std::string("int32") : Enum.UnderlyingType;
					Underlying.Kind = KindOfInteger(Underlying.ValueSpelling);
					EmitProperty(Out, Indent, Var + "_Underlying", "UnderlyingType", Underlying, NoFlags, "0", FMetaData());
					Inner = "&" + Var + "_Underlying";
					EnumFunc = "&StaticEnum<" + Type.TypeName + ">";
					break;
				}
				case ETypeKind::EnumAsByte:
					EnumFunc = "&StaticEnum<" + Type.TypeName + ">";
					break;
				case ETypeKind::Object:
				case ETypeKind::Class:
					ClassFunc = "&" + Type.TypeName + "::StaticClass";
					break;
				case ETypeKind::Struct:
					StructFunc = "&TBaseStructure<" + Type.TypeName + ">::Get";
					break;
				default:
					break;
				}
				const std::string MetaDataArgs = EmitMetaData(Out, Indent, Var + "_MetaData", MetaData);
				AddLine(Out, Indent, "static const UECodeGen_Private::FPropertyParams " + Var + " = {" + CString(RegisteredName) +
					", UECodeGen_Private::EPropertyGenFlags::" + GenFlagsName(Type.Kind) + ", " + Flags + ", " + Offset + ", 1, GetPropertyValueOps<" +
					Type.ValueSpelling + ">(), " + CString(Type.ReflectedCppType()) + ", " + ClassFunc + ", " + StructFunc + ", " + EnumFunc + ", " +
					Inner + ", " + ValueProp + ", " + MetaDataArgs + "};");
			}

			/** Emits the pointer array of a property list and returns "<Array>, N" or "nullptr, 0". */
			static std::string EmitPointerArray(std::string& Out, int Indent, const std::string& Type, const std::string& Var, const std::vector<std::string>& Items)
			{
				if (Items.empty())
				{
					return "nullptr, 0";
				}
				AddLine(Out, Indent, "static const UECodeGen_Private::" + Type + "* const " + Var + "[] = {");
				for (const std::string& Item : Items)
				{
					AddLine(Out, Indent + 1, Item + ",");
				}
				AddLine(Out, Indent, "};");
				return Var + ", " + std::to_string(Items.size());
			}

			std::string GenerateEnum(const FEnumModel& Enum, const FHeaderInfo& Info)
			{
				const std::string Statics = "Z_Construct_UEnum_" + Enum.Name + "_Statics";
				FMetaData MetaData = Enum.MetaData;
				MetaData["ModuleRelativePath"] = Info.ModuleRelativePath;
				for (const FEnumeratorModel& Enumerator : Enum.Enumerators)
				{
					for (const auto& Pair : Enumerator.MetaData)
					{
						MetaData[Enumerator.Name + "." + Pair.first] = Pair.second;
					}
				}
				std::string Out = "// " + Enum.Name + "\n\n";
				Out += "struct " + Statics + "\n{\n";
				AddLine(Out, 1, "static const UECodeGen_Private::FEnumParams& EnumParams()");
				AddLine(Out, 1, "{");
				std::string Enumerators = "nullptr, 0";
				if (!Enum.Enumerators.empty())
				{
					AddLine(Out, 2, "static const UECodeGen_Private::FEnumeratorParam Enumerators[] = {");
					for (const FEnumeratorModel& Enumerator : Enum.Enumerators)
					{
						const std::string Qualified = Enum.Name + "::" + Enumerator.Name;
						const std::string Registered = Enum.bEnumClass ? Qualified : Enumerator.Name;
						AddLine(Out, 3, "{" + CString(Registered) + ", int64(" + Qualified + ")},");
					}
					AddLine(Out, 2, "};");
					Enumerators = "Enumerators, " + std::to_string(Enum.Enumerators.size());
				}
				const std::string MetaDataArgs = EmitMetaData(Out, 2, "MetaData", MetaData);
				AddLine(Out, 2, "static const UECodeGen_Private::FEnumParams Params = {" + CString(Enum.Name) + ", " + CString(Package) + ", " +
					CString(Enum.Name) + ", UEnum::ECppForm::" + (Enum.bEnumClass ? "EnumClass" : "Regular") + ", " + Enumerators + ", " + MetaDataArgs + "};");
				AddLine(Out, 2, "return Params;");
				AddLine(Out, 1, "}");
				Out += "};\n\n";
				Out += "template <>\nUEnum* StaticEnum<" + Enum.Name + ">()\n{\n";
				AddLine(Out, 1, "static UEnum* Enum = nullptr;");
				AddLine(Out, 1, "if (!Enum)");
				AddLine(Out, 1, "{");
				AddLine(Out, 2, "UECodeGen_Private::ConstructUEnum(Enum, " + Statics + "::EnumParams());");
				AddLine(Out, 1, "}");
				AddLine(Out, 1, "return Enum;");
				Out += "}\n\n";
				return Out;
			}

			std::string GenerateStruct(const FStructModel& Struct, const FHeaderInfo& Info)
			{
				const std::string Statics = "Z_Construct_UScriptStruct_" + Struct.Name + "_Statics";
				FMetaData MetaData = Struct.MetaData;
				MetaData["ModuleRelativePath"] = Info.ModuleRelativePath;
				std::string Out = "// " + Struct.Name + "\n\n";
				Out += "struct " + Statics + "\n{\n";
				AddLine(Out, 1, "static UScriptStruct::ICppStructOps* NewStructOps()");
				AddLine(Out, 1, "{");
				AddLine(Out, 2, "return new UScriptStruct::TCppStructOps<" + Struct.Name + ">();");
				AddLine(Out, 1, "}");
				AddLine(Out, 1, "static const UECodeGen_Private::FStructParams& StructParams()");
				AddLine(Out, 1, "{");
				std::vector<std::string> Pointers;
				for (const FPropertyModel& Property : Struct.Properties)
				{
					EmitMemberProperty(Out, Struct.Name, Property, Info, Pointers);
				}
				const std::string PropertyArgs = EmitPointerArray(Out, 2, "FPropertyParams", "Properties", Pointers);
				const std::string MetaDataArgs = EmitMetaData(Out, 2, "MetaData", MetaData);
				const std::string SuperFunc = Struct.SuperName.empty() ? std::string("nullptr") : "&TBaseStructure<" + Struct.SuperName + ">::Get";
				AddLine(Out, 2, "static const UECodeGen_Private::FStructParams Params = {" + CString(Struct.Name.substr(1)) + ", " + CString(Package) + ", " +
					SuperFunc + ", &" + Statics + "::NewStructOps, " + PropertyArgs + ", " + MetaDataArgs + "};");
				AddLine(Out, 2, "return Params;");
				AddLine(Out, 1, "}");
				Out += "};\n\n";
				Out += "UScriptStruct* " + Struct.Name + "::StaticStruct()\n{\n";
				AddLine(Out, 1, "static UScriptStruct* Struct = nullptr;");
				AddLine(Out, 1, "if (!Struct)");
				AddLine(Out, 1, "{");
				AddLine(Out, 2, "UECodeGen_Private::ConstructUScriptStruct(Struct, " + Statics + "::StructParams());");
				AddLine(Out, 1, "}");
				AddLine(Out, 1, "return Struct;");
				Out += "}\n\n";
				return Out;
			}

			void EmitMemberProperty(std::string& Out, const std::string& Owner, const FPropertyModel& Property, const FHeaderInfo& Info, std::vector<std::string>& Pointers)
			{
				FMetaData MetaData = Property.MetaData;
				MetaData["ModuleRelativePath"] = Info.ModuleRelativePath;
				std::vector<std::string> Flags = Property.SpecifierFlags;
				Flags.push_back(AccessFlag(Property.Access));
				const std::string Var = "NewProp_" + Property.Name;
				EmitProperty(Out, 2, Var, Property.Name, Property.Type, FlagsExpression("EPropertyFlags", Flags, "CPF_None"),
					"int32(offsetof(" + Owner + ", " + Property.Name + "))", MetaData);
				Pointers.push_back("&" + Var);
			}

			static std::string ParmsName(const FClassModel& Class, const FFunctionModel& Function)
			{
				return Class.Name.substr(1) + "_event" + Function.Name + "_Parms";
			}

			static bool HasParms(const FFunctionModel& Function) { return Function.bHasReturn || !Function.Parameters.empty(); }

			static bool IsOutParameter(const FParameterModel& Parameter) { return Parameter.Type.bReference && !Parameter.Type.bConst; }

			std::string GenerateFunctionCode(const FClassModel& Class, const FFunctionModel& Function)
			{
				std::string Out;
				const std::string Parms = ParmsName(Class, Function);
				if (HasParms(Function))
				{
					Out += "struct " + Parms + "\n{\n";
					for (const FParameterModel& Parameter : Function.Parameters)
					{
						AddLine(Out, 1, Parameter.Type.ValueSpelling + " " + Parameter.Name + ";");
					}
					if (Function.bHasReturn)
					{
						AddLine(Out, 1, Function.ReturnType.ValueSpelling + " ReturnValue;");
					}
					Out += "};\n\n";
				}

				std::vector<std::string> Arguments;
				for (const FParameterModel& Parameter : Function.Parameters)
				{
					Arguments.push_back("P." + Parameter.Name);
				}
				const std::string Call = Function.Kind == EFunctionKind::NativeEvent ? Function.Name + "_Implementation" : Function.Name;
				Out += "void " + Class.Name + "::exec" + Function.Name + "(UObject*" + (!Function.bStatic ? " Context" : "") + ", void*" +
					(HasParms(Function) ? " Parms" : "") + ")\n{\n";
				if (HasParms(Function))
				{
					AddLine(Out, 1, Parms + "& P = *static_cast<" + Parms + "*>(Parms);");
				}
				const std::string Target = Function.bStatic ? Class.Name + "::" : "static_cast<" + Class.Name + "*>(Context)->";
				AddLine(Out, 1, std::string(Function.bHasReturn ? "P.ReturnValue = " : "") + Target + Call + "(" + Join(Arguments, ", ") + ");");
				Out += "}\n\n";

				if (Function.Kind != EFunctionKind::Native)
				{
					Out += ReturnSpelling(Function) + " " + Class.Name + "::" + Function.Name + "(" + ParameterList(Function) + ")" + (Function.bConst ? " const" : "") + "\n{\n";
					AddLine(Out, 1, "static const FName Z_EventName(TEXT(" + CString(Function.Name) + "));");
					std::string ParmsArgument = "nullptr";
					if (HasParms(Function))
					{
						AddLine(Out, 1, Parms + " Z_EventParms{};");
						for (const FParameterModel& Parameter : Function.Parameters)
						{
							const bool bMove = !Parameter.Type.bConst;
							AddLine(Out, 1, "Z_EventParms." + Parameter.Name + " = " + (bMove ? "std::move(" + Parameter.Name + ")" : Parameter.Name) + ";");
						}
						ParmsArgument = "&Z_EventParms";
					}
					const std::string Self = Function.bConst ? "const_cast<" + Class.Name + "*>(this)->" : std::string();
					AddLine(Out, 1, Self + "ProcessEvent(FindFunctionChecked(Z_EventName), " + ParmsArgument + ");");
					for (const FParameterModel& Parameter : Function.Parameters)
					{
						if (IsOutParameter(Parameter))
						{
							AddLine(Out, 1, Parameter.Name + " = std::move(Z_EventParms." + Parameter.Name + ");");
						}
					}
					if (Function.bHasReturn)
					{
						AddLine(Out, 1, "return std::move(Z_EventParms.ReturnValue);");
					}
					Out += "}\n\n";
				}
				return Out;
			}

			std::string GenerateFunctionParams(const FClassModel& Class, const FFunctionModel& Function, const FHeaderInfo& Info)
			{
				std::string Out;
				const std::string Parms = ParmsName(Class, Function);
				AddLine(Out, 1, "static const UECodeGen_Private::FFunctionParams& Function_" + Function.Name + "()");
				AddLine(Out, 1, "{");
				std::vector<std::string> Pointers;
				bool bHasOutParms = false;
				for (const FParameterModel& Parameter : Function.Parameters)
				{
					std::vector<std::string> Flags = {"CPF_Parm"};
					if (IsOutParameter(Parameter))
					{
						Flags.push_back("CPF_OutParm");
						bHasOutParms = true;
					}
					if (Parameter.Type.bReference)
					{
						Flags.push_back("CPF_ReferenceParm");
					}
					if (Parameter.Type.bConst)
					{
						Flags.push_back("CPF_ConstParm");
					}
					Flags.push_back("CPF_NativeAccessSpecifierPublic");
					FMetaData MetaData = Parameter.MetaData;
					if (Parameter.Type.bConst && Parameter.Type.bReference)
					{
						MetaData["NativeConst"] = "";
					}
					const std::string Var = "NewProp_" + Parameter.Name;
					EmitProperty(Out, 2, Var, Parameter.Name, Parameter.Type, FlagsExpression("EPropertyFlags", Flags, "CPF_None"),
						"int32(offsetof(" + Parms + ", " + Parameter.Name + "))", MetaData);
					Pointers.push_back("&" + Var);
				}
				if (Function.bHasReturn)
				{
					EmitProperty(Out, 2, "NewProp_ReturnValue", "ReturnValue", Function.ReturnType,
						"EPropertyFlags(CPF_Parm | CPF_ReturnParm | CPF_NativeAccessSpecifierPublic)", "int32(offsetof(" + Parms + ", ReturnValue))", FMetaData());
					Pointers.push_back("&NewProp_ReturnValue");
				}
				const std::string PropertyArgs = EmitPointerArray(Out, 2, "FPropertyParams", "Properties", Pointers);

				FMetaData MetaData = Function.MetaData;
				MetaData["ModuleRelativePath"] = Info.ModuleRelativePath;
				const std::string MetaDataArgs = EmitMetaData(Out, 2, "MetaData", MetaData);

				std::vector<std::string> Flags = {"FUNC_Native"};
				if (Function.bStatic)
				{
					Flags.push_back("FUNC_Static");
				}
				Flags.push_back(Function.Access == EAccess::Public ? "FUNC_Public" : Function.Access == EAccess::Protected ? "FUNC_Protected" : "FUNC_Private");
				Flags.insert(Flags.end(), Function.SpecifierFlags.begin(), Function.SpecifierFlags.end());
				if (Function.bConst)
				{
					Flags.push_back("FUNC_Const");
				}
				if (bHasOutParms)
				{
					Flags.push_back("FUNC_HasOutParms");
				}
				const std::string Size = HasParms(Function) ? "int32(sizeof(" + Parms + ")), int32(alignof(" + Parms + "))" : std::string("0, 1");
				AddLine(Out, 2, "static const UECodeGen_Private::FFunctionParams Params = {" + CString(Function.Name) + ", " +
					FlagsExpression("EFunctionFlags", Flags, "FUNC_None") + ", &" + Class.Name + "::exec" + Function.Name + ", " + Size + ", " + PropertyArgs +
					", " + MetaDataArgs + "};");
				AddLine(Out, 2, "return Params;");
				AddLine(Out, 1, "}");
				return Out;
			}

			std::string GenerateClass(const FClassModel& Class, const FHeaderInfo& Info)
			{
				const std::string Statics = "Z_Construct_UClass_" + Class.Name + "_Statics";
				std::string Out = "// " + Class.Name + "\n\n";
				for (const FFunctionModel& Function : Class.Functions)
				{
					Out += GenerateFunctionCode(Class, Function);
				}
				Out += "struct " + Statics + "\n{\n";
				for (const FFunctionModel& Function : Class.Functions)
				{
					Out += GenerateFunctionParams(Class, Function, Info);
				}
				AddLine(Out, 1, "static const UECodeGen_Private::FClassParams& ClassParams()");
				AddLine(Out, 1, "{");
				std::vector<std::string> PropertyPointers;
				for (const FPropertyModel& Property : Class.Properties)
				{
					EmitMemberProperty(Out, Class.Name, Property, Info, PropertyPointers);
				}
				const std::string PropertyArgs = EmitPointerArray(Out, 2, "FPropertyParams", "Properties", PropertyPointers);
				std::vector<std::string> FunctionPointers;
				for (const FFunctionModel& Function : Class.Functions)
				{
					FunctionPointers.push_back("&Function_" + Function.Name + "()");
				}
				const std::string FunctionArgs = EmitPointerArray(Out, 2, "FFunctionParams", "Functions", FunctionPointers);
				FMetaData MetaData = Class.MetaData;
				MetaData["IncludePath"] = Info.IncludePath;
				MetaData["ModuleRelativePath"] = Info.ModuleRelativePath;
				const std::string MetaDataArgs = EmitMetaData(Out, 2, "MetaData", MetaData);
				std::vector<std::string> Flags = {"CLASS_Native"};
				Flags.insert(Flags.end(), Class.SpecifierFlags.begin(), Class.SpecifierFlags.end());
				const std::string AddReferencedObjects = Class.bDeclaresAddReferencedObjects ? "&" + Class.Name + "::AddReferencedObjects" : std::string("nullptr");
				AddLine(Out, 2, "static const UECodeGen_Private::FClassParams Params = {" + CString(Class.Name.substr(1)) + ", " + CString(Package) + ", &" +
					Class.SuperName + "::StaticClass, " + FlagsExpression("EClassFlags", Flags, "CLASS_None") + ", int32(sizeof(" + Class.Name +
					")), int32(alignof(" + Class.Name + ")), &" + Class.Name + "::__ConstructObject, " + AddReferencedObjects + ", " + PropertyArgs + ", " +
					FunctionArgs + ", " + MetaDataArgs + "};");
				AddLine(Out, 2, "return Params;");
				AddLine(Out, 1, "}");
				Out += "};\n\n";
				Out += "UClass* " + Class.Name + "::StaticClass()\n{\n";
				AddLine(Out, 1, "static UClass* Class = nullptr;");
				AddLine(Out, 1, "if (!Class)");
				AddLine(Out, 1, "{");
				AddLine(Out, 2, "UECodeGen_Private::ConstructUClass(Class, " + Statics + "::ClassParams());");
				AddLine(Out, 1, "}");
				AddLine(Out, 1, "return Class;");
				Out += "}\n\n";
				return Out;
			}

			/** Types in an order where every base declared in this module comes before the types deriving from it. */
			template <typename TypeModel>
			static std::vector<const TypeModel*> BasesFirst(std::vector<const TypeModel*> Pending)
			{
				std::vector<const TypeModel*> Ordered;
				std::set<std::string> Done;
				std::set<std::string> Local;
				for (const TypeModel* Type : Pending)
				{
					Local.insert(Type->Name);
				}
				while (!Pending.empty())
				{
					bool bProgress = false;
					for (auto It = Pending.begin(); It != Pending.end();)
					{
						const TypeModel* Type = *It;
						if (Local.count(Type->SuperName) == 0 || Done.count(Type->SuperName) != 0)
						{
							Ordered.push_back(Type);
							Done.insert(Type->Name);
							It = Pending.erase(It);
							bProgress = true;
						}
						else
						{
							++It;
						}
					}
					if (!bProgress)
					{
						// A cycle of bases does not compile anyway; keep the remaining order.
						Ordered.insert(Ordered.end(), Pending.begin(), Pending.end());
						break;
					}
				}
				return Ordered;
			}

			std::string GenerateSource()
			{
				std::string Out = "// Generated by the header tool: reflection registration of module " + Options.ModuleName + ". Do not edit.\n";
				Out += "#include \"UObject/GeneratedCppIncludes.h\"\n";
				for (size_t Index = 0; Index < Headers.size(); ++Index)
				{
					if (Headers[Index].HasReflectedTypes())
					{
						Out += "#include " + CString(Infos[Index].AbsolutePath) + "\n";
					}
				}
				Out += "\n#include <cstddef>\n#include <utility>\n\n";
				Out += "// Offsets of members of engine object classes are taken with offsetof, which the compilers support for these types.\n";
				Out += "#if defined(__GNUC__) || defined(__clang__)\n#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n#endif\n\n";

				std::vector<const FEnumModel*> AllEnums;
				std::vector<const FStructModel*> AllStructs;
				std::vector<const FClassModel*> AllClasses;
				for (const FHeaderModel& Header : Headers)
				{
					for (const FEnumModel& Enum : Header.Enums)
					{
						AllEnums.push_back(&Enum);
					}
					for (const FStructModel& Struct : Header.Structs)
					{
						AllStructs.push_back(&Struct);
					}
					for (const FClassModel& Class : Header.Classes)
					{
						AllClasses.push_back(&Class);
					}
				}
				for (const FEnumModel* Enum : AllEnums)
				{
					Out += "template <>\nUEnum* StaticEnum<" + Enum->Name + ">();\n";
				}
				if (!AllEnums.empty())
				{
					Out += "\n";
				}

				for (size_t Index = 0; Index < Headers.size(); ++Index)
				{
					for (const FEnumModel& Enum : Headers[Index].Enums)
					{
						Out += GenerateEnum(Enum, Infos[Index]);
					}
					for (const FStructModel& Struct : Headers[Index].Structs)
					{
						Out += GenerateStruct(Struct, Infos[Index]);
					}
					for (const FClassModel& Class : Headers[Index].Classes)
					{
						Out += GenerateClass(Class, Infos[Index]);
					}
				}

				if (!AllEnums.empty() || !AllStructs.empty() || !AllClasses.empty())
				{
					Out += "// Registers the module's types when the library loads and removes them when it unloads.\n";
					Out += "static FRegisterCompiledInTypes Z_CompiledInTypes_" + Options.ModuleName + "{\n";
					for (const FEnumModel* Enum : AllEnums)
					{
						AddLine(Out, 1, "[]() -> UField* { return StaticEnum<" + Enum->Name + ">(); },");
					}
					for (const FStructModel* Struct : BasesFirst(AllStructs))
					{
						AddLine(Out, 1, "[]() -> UField* { return " + Struct->Name + "::StaticStruct(); },");
					}
					for (const FClassModel* Class : BasesFirst(AllClasses))
					{
						AddLine(Out, 1, "[]() -> UField* { return " + Class->Name + "::StaticClass(); },");
					}
					Out += "};\n";
				}
				return Out;
			}

			std::vector<FHeaderModel> Headers;
			const FModuleOptions& Options;
			std::vector<FHeaderInfo> Infos;
			std::map<std::string, const FEnumModel*> Enums;
			std::string Package;
		};
	}

	FGenerateResult GenerateModule(const std::vector<FHeaderModel>& Headers, const FModuleOptions& Options)
	{
		FGenerateResult Result;
		try
		{
			Result.Files = FGenerator(Headers, Options).Run();
			Result.bSucceeded = true;
		}
		catch (const FGenerateFailure& Failure)
		{
			Result.Error = Failure.Error;
		}
		catch (const std::exception& Exception)
		{
			Result.Error.Location.Path = Options.ModuleDir;
			Result.Error.Message = std::string("cannot generate the module's code: ") + Exception.what();
		}
		return Result;
	}
}
