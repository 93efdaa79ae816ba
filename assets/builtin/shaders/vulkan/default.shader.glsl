@shardel(type='fragment', name='Combiner', version='1.0.0', description='The colour combiner for Vulkan', author='Quenlow')
#version 450
@if(VERTEX_SHADER)
layout(location = 0) in vec4 aVtxPos;
@for(i in 0..2)
@if(o_textures[i])
layout(location = @{loc_tex[i]}) in vec2 aTexCoord@{i};
layout(location = @{loc_tex[i]}) out vec2 vTexCoord@{i};
@if(o_clamp[i][0])
layout(location = @{loc_clamp[i][0]}) in float aTexClampS@{i};
layout(location = @{loc_clamp[i][0]}) out float vTexClampS@{i};
@end
@if(o_clamp[i][1])
layout(location = @{loc_clamp[i][1]}) in float aTexClampT@{i};
layout(location = @{loc_clamp[i][1]}) out float vTexClampT@{i};
@end
@end
@end
@if(o_fog)
layout(location = 7) in vec4 aFog;
layout(location = 7) out vec4 vFogW;
@end
@if(o_grayscale)
layout(location = 8) in vec4 aGrayscaleColor;
layout(location = 8) out vec4 vGrayscaleColor;
@end
@for(i in 1..(o_inputs + 1))
@if(o_alpha)
layout(location = @{i + 8}) in vec4 aInput@{i};
layout(location = @{i + 8}) out vec4 vInputW@{i};
@else
layout(location = @{i + 8}) in vec3 aInput@{i};
layout(location = @{i + 8}) out vec3 vInputW@{i};
@end
@end
// Location 0 of the varyings is free: the position is no varying.
layout(location = 0) out float vShadeW;

void main() {
@for(i in 0..2)
@if(o_textures[i])
    vTexCoord@{i} = aTexCoord@{i};
@if(o_clamp[i][0]) vTexClampS@{i} = aTexClampS@{i};
@if(o_clamp[i][1]) vTexClampT@{i} = aTexClampT@{i};
@end
@end
@if(o_fog) vFogW = aFog * aVtxPos.w;
@if(o_grayscale) vGrayscaleColor = aGrayscaleColor;
@for(i in 1..(o_inputs + 1))
    vInputW@{i} = aInput@{i} * aVtxPos.w;
@end
    // Shade and fog leave multiplied by w and are divided by the interpolated w: they interpolate linearly on the
    // screen, as the console's do, while texture coordinates stay perspective-correct.
    vShadeW = aVtxPos.w;
    gl_Position = aVtxPos;
}
@else
@if(dual_out)
layout(location = 0, index = 0) out vec4 vOutColor;
layout(location = 0, index = 1) out vec4 vOutColor1;
@else
layout(location = 0) out vec4 vOutColor;
@end
@for(i in 0..2)
@if(o_textures[i])
layout(location = @{loc_tex[i]}) in vec2 vTexCoord@{i};
@if(o_clamp[i][0]) layout(location = @{loc_clamp[i][0]}) in float vTexClampS@{i};
@if(o_clamp[i][1]) layout(location = @{loc_clamp[i][1]}) in float vTexClampT@{i};
layout(set = 0, binding = @{i}) uniform sampler2D uTex@{i};
@if(o_masks[i]) layout(set = 0, binding = @{i + 2}) uniform sampler2D uTexMask@{i};
@if(o_blend[i]) layout(set = 0, binding = @{i + 4}) uniform sampler2D uTexBlend@{i};
@end
@end
@if(o_fog) layout(location = 7) in vec4 vFogW;
@if(o_grayscale) layout(location = 8) in vec4 vGrayscaleColor;
@for(i in 1..(o_inputs + 1))
@if(o_alpha) layout(location = @{i + 8}) in vec4 vInputW@{i};
@if(o_alpha == 0) layout(location = @{i + 8}) in vec3 vInputW@{i};
@end
layout(location = 0) in float vShadeW;

layout(push_constant) uniform PushConstants {
    int frame_count;
    float noise_scale;
    float prim_depth;
    int texture_filtering[2];
} pc;
// The combiner's formulas name these two bare.
#define frame_count pc.frame_count
#define noise_scale pc.noise_scale

// The combiner's arithmetic wraps around instead of saturating.
#define WRAP(x, low, high) (mod((x) - (low), (high) - (low)) + (low))

float random(in vec3 value) {
    float r = dot(sin(value), vec3(12.9898, 78.233, 37.719));
    return fract(sin(r) * 143758.5453);
}

vec4 fromLinear(vec4 linearRGB) {
    vec3 cutoff = vec3(lessThan(linearRGB.rgb, vec3(0.0031308)));
    vec3 higher = vec3(1.055) * pow(linearRGB.rgb, vec3(1.0 / 2.4)) - vec3(0.055);
    vec3 lower = linearRGB.rgb * vec3(12.92);
    return vec4(mix(higher, lower, cutoff), linearRGB.a);
}

// The console's three-point filter: the nearest texel blended towards its two neighbours across the triangle it
// falls in.
vec4 filter3point(in sampler2D tex, in vec2 texCoord, in vec2 texSize) {
    vec2 offset = fract(texCoord * texSize - vec2(0.5));
    offset -= vec2(step(1.0, offset.x + offset.y));
    vec4 c0 = texture(tex, texCoord - offset / texSize);
    vec4 c1 = texture(tex, texCoord - vec2(offset.x - sign(offset.x), offset.y) / texSize);
    vec4 c2 = texture(tex, texCoord - vec2(offset.x, offset.y - sign(offset.y)) / texSize);
    return c0 + abs(offset.x) * (c1 - c0) + abs(offset.y) * (c2 - c0);
}

vec4 hookTexture2D(in int filtering, in sampler2D tex, in vec2 uv, in vec2 texSize) {
@if(o_three_point_filtering)
    if (filtering == @{FILTER_THREE_POINT}) {
        return filter3point(tex, uv, texSize);
    }
@end
    return texture(tex, uv);
}

void main() {
    float shadeInvW = 1.0 / vShadeW;
@if(o_fog) vec4 vFog = vFogW * shadeInvW;
@for(i in 1..(o_inputs + 1))
@if(o_alpha) vec4 vInput@{i} = vInputW@{i} * shadeInvW;
@if(o_alpha == 0) vec3 vInput@{i} = vInputW@{i} * shadeInvW;
@end
@for(i in 0..2)
@if(o_textures[i])
    vec2 texSize@{i} = vec2(textureSize(uTex@{i}, 0));
    vec2 texCoord@{i} = vTexCoord@{i};
@if(o_clamp[i][0] && o_clamp[i][1])
    texCoord@{i} = clamp(texCoord@{i}, vec2(0.5) / texSize@{i}, vec2(vTexClampS@{i}, vTexClampT@{i}));
@elseif(o_clamp[i][0])
    texCoord@{i}.s = clamp(texCoord@{i}.s, 0.5 / texSize@{i}.s, vTexClampS@{i});
@elseif(o_clamp[i][1])
    texCoord@{i}.t = clamp(texCoord@{i}.t, 0.5 / texSize@{i}.t, vTexClampT@{i});
@end
    vec4 texVal@{i} = hookTexture2D(pc.texture_filtering[@{i}], uTex@{i}, texCoord@{i}, texSize@{i});
@if(o_masks[i])
    vec4 maskVal@{i} = hookTexture2D(pc.texture_filtering[@{i}], uTexMask@{i}, texCoord@{i}, vec2(textureSize(uTexMask@{i}, 0)));
@if(o_blend[i])
    vec4 blendVal@{i} = hookTexture2D(pc.texture_filtering[@{i}], uTexBlend@{i}, texCoord@{i}, texSize@{i});
@else
    vec4 blendVal@{i} = vec4(0.0);
@end
    texVal@{i} = mix(texVal@{i}, blendVal@{i}, maskVal@{i}.a);
@end
@end
@end
@if(o_alpha)
    vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);
@else
    vec3 texel = vec3(0.0);
@end
@for(c in 0..(if o_2cyc then 2 else 1))
@if(c == 1)
@if(o_alpha)
@if(o_c[c][1][2] == SHADER_COMBINED)
    texel.a = WRAP(texel.a, -1.01, 1.01);
@else
    texel.a = WRAP(texel.a, -0.51, 1.51);
@end
@end
@if(o_c[c][0][2] == SHADER_COMBINED)
    texel.rgb = WRAP(texel.rgb, -1.01, 1.01);
@else
    texel.rgb = WRAP(texel.rgb, -0.51, 1.51);
@end
@end
@if(o_alpha && o_color_alpha_same[c] == 0)
    texel = vec4(@{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], 0, 0, 1, c == 0)}, @{append_formula(o_c[c], o_do_single[c][1], o_do_multiply[c][1], o_do_mix[c][1], 1, 1, 1, c == 0)});
@else
    texel = @{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], o_alpha, 0, o_alpha, c == 0)};
@end
@end
@if(o_texture_edge && o_alpha)
    if (texel.a > 0.19) texel.a = 1.0; else discard;
@end
    texel = clamp(WRAP(texel, -0.51, 1.51), 0.0, 1.0);
@if(o_fog) texel.rgb = mix(texel.rgb, vFog.rgb, vFog.a);
@if(o_grayscale)
    float intensity = (texel.r + texel.g + texel.b) / 3.0;
    texel.rgb = mix(texel.rgb, vGrayscaleColor.rgb * intensity, vGrayscaleColor.a);
@end
@if(o_alpha && o_noise)
    vec2 noiseCoords = gl_FragCoord.xy * noise_scale;
    texel.a *= round(clamp(random(vec3(floor(noiseCoords), float(frame_count))) + texel.a - 0.5, 0.0, 1.0));
@end
@if(o_alpha)
@if(o_alpha_threshold) if (texel.a < 8.0 / 256.0) discard;
@if(o_invisible) texel.a = 0.0;
@if(dual_out)
    vOutColor = vec4(texel.rgb, @{if o_invisible then "0.0" else "1.0"});
    vOutColor1 = vec4(0.0, 0.0, 0.0, texel.a);
@else
    vOutColor = texel;
@end
@else
    vOutColor = vec4(texel, 1.0);
@end
@if(srgb_mode) vOutColor = fromLinear(vOutColor);
@if(o_prim_depth) gl_FragDepth = pc.prim_depth;
}
@end
